#pragma once
// This test program stands in front of the driver for the module as well (the program exports
// the entry points, and GLEW loads the others through its glXGetProcAddressARB): it counts what
// the GL is asked to create, fails one chosen texture allocation or framebuffer completeness
// check as a driver out of memory would, and holds chosen programs "still building" as a driver
// that builds in the background reports them.
#include <GL/glew.h>

namespace faults {

// What was asked of the GL since the last Reset.
struct Created {
    int textureAllocations = 0; // glTexImage2D calls
    long long textureBytes = 0; // of the module's formats (hostile::BytesPerTexel)
    int textures = 0;           // names from glGenTextures
    int framebuffers = 0;       // names from glGenFramebuffers
    int completenessChecks = 0; // glCheckFramebufferStatus calls
    int shaderCompiles = 0;
    int programLinks = 0;
    int heldProgramUses = 0; // glUseProgram of a program whose label HoldBuilds names
};

enum class Fault { None, Allocation, Completeness };

// Starts counting from zero and arms the fault for the n-th call of its kind (1 = the next);
// Fault::None fails nothing. Holds no build.
void Reset(Fault fault = Fault::None, int n = 0);
const Created& Counts();
// True once the armed fault has struck.
bool Struck();

// Programs whose label starts with the prefix report their build incomplete until a later call
// (nullptr: none); their uses are counted either way.
void HoldBuilds(const char* labelPrefix);

} // namespace faults
