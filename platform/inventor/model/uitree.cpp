// The user-interface tree's printed forms.
#include "platform/inventor/model/uitree.h"

#include <ostream>

void hostWriteUiTree(hostApplicationC&, std::ostream& out, bool json) {
  if (json) out << "[]";
}
