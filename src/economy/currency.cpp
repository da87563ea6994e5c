// The currency record's authored fields.
#include "economy/currency.h"

namespace sky {

// Binds the record's fields for authoring; the check on the id answers an empty one with a
// description of what is expected.
void Currency::Describe(Schema<Currency>& s) {
  s.Field("id", &Currency::id).Check([](const void* v) -> std::string {
    return static_cast<const std::string*>(v)->empty() ? "a non-empty currency id" : "";
  });
  s.Field("startAmount", &Currency::startAmount);
  s.Field("isCapped", &Currency::isCapped);
  s.Field("maxCap", &Currency::maxCap);
}

}  // namespace sky
