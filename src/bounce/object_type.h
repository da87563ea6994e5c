// A type tag on a scene object, read by the type-filtered trigger.
#pragma once

#include <cstdint>

#include "platform/schema.h"

namespace sky {

class ObjectType : public Component {
 public:
  // Bit flags, stored as a signed 32-bit value.
  enum class ObjectTypes : int32_t { Default = 0, CannonBall = 1, DestructableWall = 2, Everything = -1 };

  ObjectTypes type = ObjectTypes::Default;

  static void Describe(Schema<ObjectType>& s);
};

}  // namespace sky

SKY_ENUM(sky::ObjectType::ObjectTypes, true,
         {{"Default", 0}, {"CannonBall", 1}, {"DestructableWall", 2}, {"Everything", -1}})
