#pragma once
// Assembly constraints from the mates of an assembly: the handler of "MATES", which joins the
// work planes and axes that each member's part carries for its connection points (N_XY, N_YZ, N_Z,
// N_Y after the point's cleaned-up name N) with mate, flush and angle constraints, and checks at
// the end that setting them moved no member.
//
// Member paths. A mate addresses its members by meta member positions ("2@5": member 2 of the
// assembly held by member 5), while the host holds only the members that were placed: tool parts
// are never placed, and a member whose build recorded no file or whose insertion the host refused
// is left out. Positions are therefore mapped member by member at each level, never taken as
// occurrence positions: walking the level's members and its occurrences together, a negative part
// takes no occurrence, and a member whose creation option "FileName" names a file other than the
// next occurrence's document (compared by file name without folder and extension, in any letter
// case) is taken as left out; a member without "FileName" takes the next occurrence. So a left-out
// member shifts no later member's constraints. The member index written into constraint names is
// the member's position.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacom.h"
#include "KorvMetaApi/metaread/reader.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dmate.h"
#include "ifaces/inventor/libs/geomcore/build3dassembly.h"
#include "inventor/wrappers.h"


// Length unit codes of a host document and the unit text an offset in that unit is written with.
enum : int32_t {
  kMatesUnitCentimeter = 11268,
  kMatesUnitMillimeter = 11269,
  kMatesUnitMeter = 11270,
  kMatesUnitFoot = 11271,
  kMatesUnitInch = 11272,
};
// A length in centimetres as the document of the unit reads it: the factor the value is multiplied
// by and the unit text that follows it. Centimetres are written as the bare number; a unit without
// its own text here is written in centimetres with " cm", so no value is read in a wrong unit.
struct matesLengthUnitS {
  double factor;
  const char* text;
};
matesLengthUnitS matesLengthUnit(int32_t lengthUnit);

// A resolved member: its occurrence and its position (index) among its assembly's members.
struct matesMemberS {
  inventor::ComponentOccurrencePtr occurrence;
  int32_t index = 0;
};

// Per-run lookups: member positions to occurrences (see above) and the named work planes and axes
// of each part document, each indexed once.
class matesLookupC {
 public:
  // `placed`: the assembly builder's record of the occurrence each top-level member became; without
  // one (or an empty one) the top level is matched by file name as the levels below are.
  matesLookupC(const m3dAsmC& assembly, const inventor::ComponentOccurrencesPtr& occurrences,
               const invAsmC* placed = nullptr)
      : m_assembly(assembly), m_occurrences(occurrences), m_placed(placed) {}
  // Resolves the member path ("a@b@c", consumed from its right); false when a position lies
  // outside its level's members, names a member left out, or the chain breaks.
  bool findMemberOccurrence(const mzComStringC& path, matesMemberS& out);
  // The top-level occurrence of the path's last position; empty when there is none.
  inventor::ComponentOccurrencePtr topLevelOccurrence(const mzComStringC& path);
  // The occurrence's proxy of its part's work plane / axis of that name; empty when the occurrence
  // holds no part or the part has no such geometry.
  inventor::hostPtrC planeProxy(const inventor::ComponentOccurrencePtr& occ, const mzComStringC& name);
  inventor::hostPtrC axisProxy(const inventor::ComponentOccurrencePtr& occ, const mzComStringC& name);

 private:
  struct levelS {
    std::vector<int32_t> occurrenceOfMember;  // 1-based occurrence position per member, 0: none
    std::vector<m3dAsmC> memberAssemblies;    // a member's assembly document (no node: none)
  };
  struct workS {
    std::unordered_map<std::u16string, inventor::hostPtrC> planes, axes;
    bool isPart = false;
  };
  const levelS& level(const m3dAsmC& assembly, const inventor::ComponentOccurrencesPtr& occurrences);
  workS& work(const inventor::ComponentOccurrencePtr& occ);
  inventor::hostPtrC proxy(const inventor::ComponentOccurrencePtr& occ, const mzComStringC& name, bool plane);

  m3dAsmC m_assembly;
  inventor::ComponentOccurrencesPtr m_occurrences;
  const invAsmC* m_placed = nullptr;
  std::unordered_map<IDispatch*, levelS> m_levels;  // by occurrences collection
  std::vector<inventor::hostPtrC> m_keep;           // keeps the collections keyed above alive
  std::unordered_map<IDispatch*, workS> m_work;     // by part document
  std::vector<inventor::hostPtrC> m_keepDocs;
};

class meta3dComMatesC : public metaComC {
 public:
  meta3dComMatesC() : metaComC(mzComStringC("MATES")) {}
  // `content` is the first child of "MATES"; `data` the invAsmC of the assembly; the host
  // application comes from the reader's per-build data (invReaderDataS, its invLocalData3dC).
  // Without them: E_POINTER.
  void execute(metaReaderC* reader, metaTreePtrT content, void* data) override;

  // The constraint code 0 to 25 of a group (see the source); the indices (−1: none) select the
  // group's last "TRANSZ" and "ROTATEZ" mate.
  int getConstraintType(const pageMemC<m3dMateC>& group, int& transZindex, int& rotateZindex) const;

  // A mate (type 1) or flush (type 2) constraint with the offset `distance` (cm, converted in
  // place to the document's unit) and, with setMinMax, its limits; then `occ` is put onto `before`
  // and the constraint named. Empty for any other type.
  inventor::AssemblyConstraintPtr addTransConst(const inventor::ApplicationPtr& invApp,
                                                const inventor::AssemblyConstraintsPtr& constraints, double& distance,
                                                const inventor::hostPtrC& member1, const inventor::hostPtrC& member2,
                                                const mzComStringC& name1, const mzComStringC& name2,
                                                const matrixC4x4<double>& before, const inventor::ComponentOccurrencePtr& occ,
                                                int type, int32_t lengthUnit, bool setMinMax, double minVal, double maxVal);
  // An angle constraint (degrees) about reference3; its angle is turned by pi once when creating it
  // moved `occ` away from `before`.
  inventor::AngleConstraintPtr addAngleConst(const inventor::AssemblyConstraintsPtr& constraints, double angle,
                                             const inventor::hostPtrC& member1, const inventor::hostPtrC& member2,
                                             const inventor::hostPtrC& reference3, const mzComStringC& name1,
                                             const mzComStringC& name2, const matrixC4x4<double>& before,
                                             const inventor::ComponentOccurrencePtr& occ, bool setMinMax, int argMateType,
                                             double minVal, double maxVal);
};

// The angle in degrees between two unit directions (0 or 180 when nearly parallel).
double angleBetweenDirections(const vectorC3d<double>& a, const vectorC3d<double>& b);
