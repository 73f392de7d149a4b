#pragma once
// Parameters beyond their values: feature dimensions (a feature's parameters as the dimensions
// that drive it), parameters exposed as document properties, and the parameters and suppression
// conditions of a part in the save form.
//
// Regeneration itself is the part model's (kernel/regenerate.h): every parameter change re-solves
// the sketches and re-evaluates the suppression conditions there.
#include <string>

#include "platform/inventor/model/part.h"

// The dimensions of one feature: one per parameter the feature made, in its order.
class hostFeatureDimensionsC final : public hostPartCollectionC {
 public:
  hostFeatureDimensionsC(hostDocumentC& doc, hostIdT feature);

 protected:
  void checkAlive() const override;
  std::vector<hostIdT> ids() const override;
  hostObjectC* objectOf(hostIdT id) override;

 private:
  hostIdT m_feature;
};

class hostFeatureDimensionC final : public hostPartObjectC {
 public:
  hostFeatureDimensionC(hostDocumentC& doc, hostIdT feature, hostIdT parameter);
  void getParameter(hostCallC& call);
  // Linear (a length) or angular; a unitless parameter (a count) has a kind of its own.
  void getDimensionType(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  hostIdT m_feature, m_parameter;
};

// The length unit code of a unit text ("mm", "cm", "m", "in", "inch", "ft", any case); 0 for
// another text.
int32_t hostLengthUnitOfText(std::u16string_view text);

// Writes every exposed parameter of a part document into its user-defined property set, under the
// parameter's name, with its value in the document's units (a double); a property of that name is
// made when missing. Nothing for other documents. Called after every parameter change made
// through the host's objects and before a save.
void hostSyncExposedParameters(hostDocumentC& doc);
// Removes the user-defined property an exposed parameter showed under `name`.
void hostDropExposedProperty(hostDocumentC& doc, const std::u16string& name);

// The save form's parameters and suppression conditions of a part (XML elements; empty for other
// documents):
//   <parameters><parameter name= expression= value= kind="length|angle|unitless" user="0|1"
//     unit="(length unit code, 0 the document's)" exposed="0|1"/></parameters>
//   <suppressionConditions><condition feature= parameter= comparison= value= suppressed=/>
//   </suppressionConditions>
std::string hostPartParametersXml(const hostDocumentC& doc);
