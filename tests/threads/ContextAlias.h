#pragma once
// A driver that hands a destroyed context's address to a new context, on demand: while
// `context` is current, eglGetCurrentContext answers `address`, for every caller in the process
// (the loaded module included; the test program exports its definition).
namespace context_alias {

void Set(void* context, void* address);
void Clear();

} // namespace context_alias
