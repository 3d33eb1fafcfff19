#pragma once

namespace tivra::core {

/// Hands the memory the program has freed back to the system, which the allocator otherwise
/// keeps for later use: for after a large passing use, such as reading every note once at start.
/// Takes about a millisecond.
void returnFreedMemory();

} // namespace tivra::core
