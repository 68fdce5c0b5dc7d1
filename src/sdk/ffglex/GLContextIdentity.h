#pragma once
// Which GL context is current, beyond its address. A driver may hand a destroyed context's
// address to the next context it creates, where the GL names the module made on the old one
// mean the new context's own objects. So each context the module works on gets a marker: a
// vertex array of the module's own whose instance divisors on four attributes hold a random
// token. The context at a known address is the one seen before only while its marker is there
// with the token; a name that exists on a new context by coincidence does not carry it, and
// vertex arrays are never shared, so a context sharing objects with the old one does not pass
// for it either. Checking costs a few client-side queries, no wait on the GPU.
#include <cstdint>

namespace ffglex {

// 0 stands for no context.
using GLContextId = uint64_t;

// The identity of the context current on this thread; 0 when none is. A context seen for the
// first time, or found at the address of one that is gone, gets a new identity and a marker.
GLContextId CurrentGLContextId();

// The identity last given to the context at the current address, without checking or making a
// marker; 0 when there is none.
GLContextId KnownGLContextId();

// True when this identity names no context the module still knows: its address now belongs to
// another context, or it was retired.
bool GLContextGone(GLContextId id);

// Deletes the current context's marker (when it is still there) and forgets its identity, once
// the module keeps nothing else there; a later call on the context gives it a new identity.
void RetireCurrentGLContext();

} // namespace ffglex
