// The object type tag.
#include "bounce/object_type.h"

namespace sky {

SKY_COMPONENT(ObjectType)

void ObjectType::Describe(Schema<ObjectType>& s) { s.Field("type", &ObjectType::type); }

}  // namespace sky
