#pragma once
// The host document tools the builders call: document and ident properties, expressions and the
// creation-option attribute map, builder registries, negative members (first block); geometry
// helpers, document utilities, error report messages, small document tools and placement by
// command (second block).
#include "inventor/wrappers.h"

// ---- document properties, expressions, registries, negative members ----
#include <cstdint>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dpartdoc.h"
#include "KorvMetaApi/model3d/mextattr.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"

// The user-defined (custom) property set: where the catalogue ident and the custom attributes go.
inline constexpr const char16_t* kCustomPropertySetId = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";
// A property set that the attribute map never writes: the part builder writes its list itself.
inline constexpr const char16_t* kPartBuilderPropertySetId = u"{B9600981-DEE8-4547-8D7C-E525B3A1727A}";
// Base name of the ident properties "KORV_IDENT_0", "KORV_IDENT_1", ...
inline constexpr const char16_t* kIdentPropertyBase = u"KORV_IDENT";

// Writes the ident into the custom set and every attribute list of the creation options' attribute
// map into the document's set its key names. A set the document does not have is skipped, never
// created; the part builder's own set is skipped. A missing custom set (or a refused ident) gives
// one warning "Add properties" and the map is still written.
void addInvProperties(mDocumentCreationOptionsC& opts, mzComStringC ident, const inventor::PropertySetsPtr& propSets);
// Writes every attribute of the list into the set, in list order.
void addInvPropertySet(const inventor::PropertySetPtr& propSet, mExtAttrListC& attributes);
// Sets the property to the value (added when missing; an equal value is not written again). A
// refusal of the host gives one warning "Property Mapping" naming the attribute and an empty
// result; the caller goes on.
inventor::PropertyPtr addInvProperty(const _bstr_t& argName, const _variant_t& argValue,
                                     const inventor::PropertySetPtr& argPropSet);
// A 32-bit integer when x is one exactly, else the double.
_variant_t makeNumberVariant(double x);
// The value of an extended attribute as the host receives it (text, or a number for numbers and
// variables of data type 1).
_variant_t extAttrValue(mExtAttrBaseC& attribute);

// Length of the first piece of a long text: at most 100 characters, moved forward past "=" and
// "'" so that no later piece begins with one of them; never past the text's end.
int longTextCutLength(const mzComStringC& text);
// Writes the text as pieces baseName_0, baseName_1, ... and deletes the pieces above the last one
// that an earlier, longer text left, so that the pieces read back give exactly this text. An empty
// text writes nothing. Host refusals pass to the caller.
void writeLongTextProperty(const mzComStringC& baseName, const inventor::PropertySetPtr& set, const mzComStringC& text);
// True when a part or assembly document has "KORV_IDENT_0" in its custom property set.
bool hasIdentProperty(const inventor::DocumentPtr& document);

// The attribute `name` (any letter case) of the first custom-set list that holds it; a view
// without node when none does.
mExtAttrVarC findCustomPropertyVar(mDocumentCreationOptionsC& opts, const mzComStringC& name);
// True when that attribute's "TYPE" is exactly "DM".
bool isDMVariable(mDocumentCreationOptionsC& opts, const mzComStringC& name);
// The user parameter `name` of the part definition exists (every failure reads as false).
bool hasUserParameter(const inventor::PartComponentDefinitionPtr& definition, const mzComStringC& name);

// Value readers: the child is created when missing, found tells whether it held a value.
int32_t getConicFlag(m3dFeatGenC& feature, int32_t& found);
double getSinkAngle(m3dFeatGenC& feature, int32_t& found);
// The property "Value" of an engine object as text; empty when it has none or it is no text.
mzComStringC getDispatchValueText(const mzIDispatchC& object);

// The part's "PARTEXPR", created when missing (the view and its readers: m3dpartdoc.h).
m3dPartExprC getPartExpr(metaObjectC& part);

// One negative member of an assembly: its part's name, its placement in the outer assembly that
// was searched (the whole path of sub-assembly placements applied), and a document view owning
// the node that holds the member's PART node.
struct negMemberS {
  mzComStringC name;
  matrixC4x4<double> matrix;
  m3dDocumentC document;
};
// Adds every negative part member found below the assembly (depth first, in member order) and
// returns the array's count. The members without translation come first, the one met last first;
// the others follow in the order met. Converts the assembly to unit base 10 first.
int getNegativeMembers(m3dAsmC assembly, pageMemC<negMemberS>& members);


// ---- geometry helpers, document utilities, error report messages, small tools ----
