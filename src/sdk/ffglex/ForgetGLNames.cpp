/*
 * Keeps one flag per thread; each scope restores the value it found, so an inner scope's end
 * leaves an outer one active.
 */
#include "sdk/ffglex/ForgetGLNames.h"

namespace ffglex {

namespace {
thread_local bool t_forgetting = false;
} // namespace

ForgetGLNames::ForgetGLNames() : outer(t_forgetting) {
    t_forgetting = true;
}

ForgetGLNames::~ForgetGLNames() {
    t_forgetting = outer;
}

bool ForgetGLNames::Active() {
    return t_forgetting;
}

} // namespace ffglex
