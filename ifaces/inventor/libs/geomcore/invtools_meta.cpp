// Meta-side tools of the builders: negative members of an assembly and the part expressions.
#include <vector>

#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/model3d/m3dmember.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

namespace {

constexpr double kNegativeUnitBase = 10.0;

// Walks the members depth first; each negative part member gets its placement in the outermost
// assembly: the placements of the sub-assemblies on the way applied to its own.
void collectNegativeMembers(m3dAsmC& assembly, const matrixC4x4<double>& outer, std::vector<negMemberS>& found) {
  m3dMembersC members = assembly.getMembers();
  for (int32_t i = 0; i < members.getCount(); ++i) {
    m3dMemberC member = members.getMember(i);
    m3dDocumentC document = member.getDocument();
    if (!document.getNode()) continue;
    matrixC4x4<double> placed;
    matrixC4x4<double>::multiply(outer, member.getMatrix(), placed);
    const mzComStringC key = metaObjectC(document.getNode(), 0).getKeyName();
    if (key == mzComStringC("PART")) {
      m3dPartC part(document.getNode(), 0);
      if (!part.isNegative()) continue;
      MZ_LOG(mzComLogLevel, mzLOG_TRACE, "placement find a negativ part");
      negMemberS record;
      const metaTreePtrT nameNode = metaObjectC(part.getNode(), 0).getOrCreateChild("NAME");
      record.name = nameNode ? metaObjStrC(nameNode, 0).get() : mzComStringC();
      record.matrix = placed;
      // A view of the node in the caller's tree: the records never own it, so copies cannot
      // release it twice; the tree outlives them.
      record.document = m3dDocumentC(metaTreeGetParent(part.getNode()), 0);
      found.push_back(std::move(record));
    } else if (key == mzComStringC("ASSEMBLY")) {
      m3dAsmC sub(document.getNode(), 0);
      collectNegativeMembers(sub, placed, found);
    }
  }
}

bool atOrigin(const matrixC4x4<double>& m) { return m[12] * m[12] + m[13] * m[13] + m[14] * m[14] == 0.0; }

}  // namespace

int getNegativeMembers(m3dAsmC assembly, pageMemC<negMemberS>& members) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "getNegativeMembers(asm,members)", getNegativeMembers(assembly, members));
  assembly.convertUnitBase(kNegativeUnitBase, true);
  std::vector<negMemberS> found;
  collectNegativeMembers(assembly, matrixC4x4<double>(), found);
  if (found.empty()) return members.count();

  // Members at the origin go in front, the one met last first, then the records held before, then
  // the other members in the order met: the order of inserting each origin member at the front,
  // built in one pass.
  pageMemC<negMemberS> ordered;
  for (auto it = found.rbegin(); it != found.rend(); ++it)
    if (atOrigin(it->matrix)) ordered.add(*it);
  for (int32_t i = 0; i < members.count(); ++i) ordered.add(members[i]);
  for (const negMemberS& record : found)
    if (!atOrigin(record.matrix)) ordered.add(record);
  members.swap(ordered);
  return members.count();
}

m3dPartExprC getPartExpr(metaObjectC& part) { return m3dPartExprC(part.getOrCreateChild("PARTEXPR"), 0); }
