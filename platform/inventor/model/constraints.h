#pragma once
// Assembly constraints as host objects: the constraints collection of an assembly, mate, flush,
// angle, insert and tangent constraints over the solver's records (kernel/asmsolver.h), their limits and parameters,
// and the application's assembly options (deferred updates).
//
// A constraint's entities are proxies of faces, edges and work geometry; each is turned into the
// solver's plane, axis, point, cylinder or sphere in its definition's own space. Every change (an
// add, a value, a limit, a deletion) is followed by the assembly's update, which solves the pending
// constraints unless the application defers updates.
#include "platform/inventor/model/assembly.h"

// The solver's update of one assembly with the application's defer flag (`defer` overrides it).
void hostUpdateAssemblyConstraints(hostDocumentC& top, std::optional<bool> defer = std::nullopt);

// The <constraints> element of a saved assembly; empty for other documents and for none.
std::string hostAssemblyConstraintsXml(hostDocumentC& doc);

// Rebuilds the saved constraints of `doc` (an assembly whose occurrences are restored): each entity
// found again in its occurrence's definition by its key, else taken as saved. E_FAIL naming the
// constraint for one whose occurrence or kind the assembly does not know.
struct hostSavedConstraintS;
void hostRestoreAssemblyConstraints(hostDocumentC& doc, const std::vector<hostSavedConstraintS>& saved);

class hostAssemblyConstraintsC final : public hostCollectionC {
 public:
  explicit hostAssemblyConstraintsC(hostDocumentC& top);
  void AddMateConstraint(hostCallC& call);
  void AddFlushConstraint(hostCallC& call);
  void AddAngleConstraint(hostCallC& call);
  void AddInsertConstraint(hostCallC& call);
  void AddTangentConstraint(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_top;
};

// One constraint of an assembly, by id.
class hostAssemblyConstraintC : public hostObjectC {
 public:
  hostAssemblyConstraintC(const hostClassS& cls, hostDocumentC& top, hostAsmIdT id);
  void Delete(hostCallC& call);
  void getName(hostCallC& call);
  void putName(hostCallC& call);
  void getHealthStatus(hostCallC& call);
  void getLimits(hostCallC& call);
  // The offset (mate, flush, tangent) or distance (insert).
  void getOffset(hostCallC& call);

  hostDocumentC& top() const { return *m_top; }
  hostAsmIdT id() const { return m_id; }

 protected:
  void checkAlive() const override;
  hostAsmConstraintT record() const;

 private:
  hostRefT<hostDocumentC> m_top;
  hostAsmIdT m_id;
};

class hostMateConstraintC final : public hostAssemblyConstraintC {
 public:
  hostMateConstraintC(hostDocumentC& top, hostAsmIdT id);
  void ConvertToFlushConstraint(hostCallC& call);
};

class hostFlushConstraintC final : public hostAssemblyConstraintC {
 public:
  hostFlushConstraintC(hostDocumentC& top, hostAsmIdT id);
};

class hostAngleConstraintC final : public hostAssemblyConstraintC {
 public:
  hostAngleConstraintC(hostDocumentC& top, hostAsmIdT id);
  void getAngle(hostCallC& call);
};

class hostInsertConstraintC final : public hostAssemblyConstraintC {
 public:
  hostInsertConstraintC(hostDocumentC& top, hostAsmIdT id);
  void getDistance(hostCallC& call) { getOffset(call); }
  void getAxesOpposed(hostCallC& call);
};

class hostTangentConstraintC final : public hostAssemblyConstraintC {
 public:
  hostTangentConstraintC(hostDocumentC& top, hostAsmIdT id);
  void getInsideTangency(hostCallC& call);
};

// The limits of one constraint.
class hostConstraintLimitsC final : public hostObjectC {
 public:
  hostConstraintLimitsC(hostDocumentC& top, hostAsmIdT id);
  void getMaximum(hostCallC& call);
  void getMinimum(hostCallC& call);
  void getMaximumEnabled(hostCallC& call);
  void putMaximumEnabled(hostCallC& call);
  void getMinimumEnabled(hostCallC& call);
  void putMinimumEnabled(hostCallC& call);

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_top;
  hostAsmIdT m_id;
};

// The offset, angle or a limit of one constraint.
class hostAssemblyConstraintParameterC final : public hostObjectC {
 public:
  hostAssemblyConstraintParameterC(hostDocumentC& top, hostAsmIdT id, hostAsmParameterE which);
  void getExpression(hostCallC& call);
  void putExpression(hostCallC& call);
  void getValue(hostCallC& call);
  void putValue(hostCallC& call);

 protected:
  void checkAlive() const override;

 private:
  const hostAsmValueS& current() const;
  hostUnitKindE kind() const;
  void set(const hostAsmValueS& v);
  hostRefT<hostDocumentC> m_top;
  hostAsmIdT m_id;
  hostAsmParameterE m_which;
};

class hostAssemblyOptionsC final : public hostObjectC {
 public:
  explicit hostAssemblyOptionsC(hostApplicationC& app);
  void getDeferUpdate(hostCallC& call);
  void putDeferUpdate(hostCallC& call);
};
