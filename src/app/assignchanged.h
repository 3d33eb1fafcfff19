#pragma once

namespace tivra::app {

/// The body of a published field's setter: assigns `value` to `field` and emits `changed` on
/// `object` when they differ; does nothing otherwise. True when the field changed.
template <typename Object, typename T, typename Value>
bool assignChanged(Object* object, T& field, Value&& value, void (Object::*changed)()) {
    if (field == value)
        return false;
    field = static_cast<Value&&>(value);
    emit(object->*changed)();
    return true;
}

} // namespace tivra::app
