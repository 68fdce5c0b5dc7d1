#pragma once
// While a ForgetGLNames lives on a thread, the module's GL releases on that thread forget their
// names instead of deleting them, and make no GL call: the context that made the names is gone,
// and the names may now mean another context's objects.
namespace ffglex {

class ForgetGLNames {
public:
    ForgetGLNames();
    ~ForgetGLNames();
    ForgetGLNames(const ForgetGLNames&) = delete;
    ForgetGLNames& operator=(const ForgetGLNames&) = delete;

    // True inside such a scope on the calling thread.
    static bool Active();

private:
    bool outer;
};

} // namespace ffglex
