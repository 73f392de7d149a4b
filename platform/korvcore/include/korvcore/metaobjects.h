#pragma once
// Script-callable objects of meta tree nodes: the factory "brxtools.metaobjectfactory" makes them,
// the add-in binds each to a node of its tree through "prxMetaBaseI", and the option service
// "iface.metaoptionservice" sets up the creation options of the bound node.
//
// The factory's member "Create"(key name) gives a new, unbound meta object for nodes of that key;
// an empty key name gives an empty object. A meta object's members:
//   - property "KeyName": the key it was made for; "NodeKey": the name of the bound node ("" when
//     unbound); "IsBound", "BindFlag" (the flag of the binding, 0 when unbound);
//   - "GetValue"(key): the text of the first child of that key of the bound node (its first value),
//     "" when there is none; fails when unbound ("Meta object not bound").
//
// The option service's "SetupObject"(meta object) and "SetupObjectWithConfigName"(meta object, name)
// write the creation options of the configuration (section "CreationOptions" of the options files
// of "iface.configservice": "options.ini", then "<name>.ini") into the bound node's "CREAOPTS"/"CREAOPTSETS" (made when missing; the bound
// node itself when it is "CREAOPTS") as "CREAOPTSET" nodes with "KEY" and "VAL" strings. Settings
// the node already holds are kept. The result is 1; 0 when the argument is no bound meta object or
// the tree library cannot be reached. An invalid configuration name fails as in the configuration
// service.
#include <cstdint>

#include "korvcore/engine.h"

// "prxMetaBaseI".
class mzEngineMetaBaseI : public mzEngineUnknownI {
 public:
  // 3: binds the object to a node of the tree library (replacing an earlier binding); 0.
  virtual int32_t bindNode(void* node, int32_t flag) = 0;
  // 4: the bound node (null when unbound) and the flag of the binding.
  virtual int32_t boundNode(void*& node, int32_t& flag) = 0;

 protected:
  ~mzEngineMetaBaseI() = default;
};
