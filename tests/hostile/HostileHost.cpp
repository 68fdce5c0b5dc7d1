// zyth-hostile <module>: a careless or hostile FFGL host. For each seed it loads the module,
// makes two GL contexts (A core, B of the compatibility profile many hosts get) and sends a
// randomised sequence of plugMain calls over every function code: several instances on both
// contexts, garbage records, bad indices and instance IDs, non-finite and out-of-range values, time
// jumps both ways, a new output size on every frame (1 x 1 up to 8192 x 16 and 16 x 8192), inputs
// whose picture is smaller than the texture, missing and wrong input textures, deinstantiate and
// deinitialise at any point. After every call: the host's GL state contract and no GL error left;
// after every frame that succeeds: valid premultiplied colour (each channel within 0 .. alpha). At
// the end of a seed every instance is gone and each context holds the GL objects it held before the
// module came. On a failure it prints the seed and the last calls and exits with 1. With
// --host-profile NAME it instead calls as that host profile does (ProfileRun.h). With --threads 2
// two such runs go at once, each on a thread and contexts of its own, as a host with several output
// windows calls; both must hold.
#include "LiveGLObjects.h"
#include "ProfileRun.h"
#include "zyth/PackageVersion.h"

#include "GLContext.h"
#include "Host.h"
#include "HostSession.h"
#include "HostTextures.h"
#include "Module.h"
#include "ModuleMapped.h"
#include "SyntheticDancer.h"

#include <CLI/CLI.hpp>
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts entries of lastCalls, not calls alone: the line Instantiate adds for a new instance's
// address takes up one of the 40 too.
const size_t kCallsShown = 40;
// The session loads the module and lists the parameters before anything is initialised; every
// further call is the run's own.
// clang-format off
const hostkit::HostProfile kListingProfile = {
    "hostile", "parameters listed before initialise; every further call the run's own",
    true, false, false, false, false, false, false, false, 1};
// clang-format on
const size_t kMaxInstances = 8;

// In pixels and signed; the calls cast both to uint32_t for the FFGL records.
struct Size {
    int width, height;
};

// The extreme output sizes a host may pick. The tall ones ask for the largest analysis field
// the GL allows, which is slow to draw here, so they come rarely.
const Size kWideExtremes[] = {{1, 1}, {8192, 16}, {320, 180}, {2, 3}};
const Size kTallExtremes[] = {{16, 8192}, {16, 547}, {1, 35}};

// Thrown by Fail once the report is printed and caught in Run, so it carries nothing.
class Failure {};

// Ties an ID to the index (0 or 1) of the context it was instantiated on. Process, Deinstantiate
// and TearDown make that context current before they call with the ID.
struct Instance {
    void* id;
    int context;
};

// The host's pictures on one context: good ones, whose picture may fill only part of the
// texture, and names that are no 2D texture at all.
struct ContextSurfaces {
    // Declared first, so it is destroyed last and the textures below go while their context still
    // exists.
    std::unique_ptr<hostkit::GLContext> context;
    std::vector<std::unique_ptr<hostkit::HostTexture>> inputs;
    // A real texture of the wrong kind: a GL_TEXTURE_3D name sent where a 2D picture is expected.
    GLuint volume = 0;
    // Keeps the number of a texture that SetUp made and deleted again.
    GLuint deleted = 0;
    // Counted before the host's own textures are made, so TearDown must delete those before it
    // counts again.
    hostile::LiveGLObjects before;
};

// One object is one run of one seed. Each choice draws from `random`, so the order of the draws is
// part of what a seed means: a draw added, removed or moved changes everything that follows it,
// and an old failing seed no longer replays the same calls.
class HostileRun {
public:
    // With `beside` another run shares the process: an ID this run gave up may be the other
    // run's live instance, so it sends no stale IDs.
    HostileRun(const std::string& modulePath, uint64_t seed, int calls, bool beside = false)
        : modulePath(modulePath), seed(seed), calls(calls), beside(beside), random(seed) {}

    // Returns true when every step and the tear-down held, false after a Failure. Meant to be
    // called once per object, as callNumber, the instances and the contexts are not set back after
    // a failure.
    bool Run();

private:
    void SetUp();
    void TearDown();
    void Step();
    // Does not return: it throws, so code after a failed check may take the condition as met.
    void Fail(const std::string& problem);
    void Record(const std::string& call);
    void CheckCall();

    // Choosers.
    uint32_t Pick(uint32_t count) {
        // Gives 0 .. count - 1. A count of 0 would wrap to the whole 32-bit range, which is why
        // InstanceID asks whether its lists are empty before it picks from them.
        return std::uniform_int_distribution<uint32_t>(0, count - 1)(random);
    }
    bool Chance(double p) { return std::bernoulli_distribution(p)(random); }
    float OddFloat();
    uint32_t ParamIndex();
    void* InstanceID(int* context);
    Size OutputSize();
    hostkit::Image RandomImage(int width, int height, bool validPremultiplied);
    void MakeCurrent(int context);

    // Calls.
    void Process();
    void Instantiate();
    void Deinstantiate();
    void SetParameter();
    void SetTime();
    void Resize();
    void Metadata();
    void OtherInstanceCall();
    void UnsupportedCode();
    void LaterCode();
    void ExpectText(FFMixed answer, const std::string& what);

    // Module calls made by the steps go through here, so that each is recorded first and checked
    // after.
    FFMixed Call(uint32_t code, FFMixed input, void* id, const std::string& what);
    FFMixed Call(uint32_t code, const void* input, void* id, const std::string& what) {
        return Call(code, ffMixedFromPointer(input), id, what);
    }
    // Has a name of its own because a literal 0 given to Call would be taken as a null pointer by
    // the overload above.
    FFMixed CallUInt(uint32_t code, uint32_t input, void* id, const std::string& what) {
        return Call(code, ffMixedFromUInt(input), id, what);
    }

    std::string modulePath;
    uint64_t seed;
    int calls;
    bool beside;
    std::mt19937_64 random;
    // Counts steps, not calls into the module: a step that sends a resize and then a frame records
    // both under one number.
    int callNumber = 0;
    std::deque<std::string> lastCalls;

    ContextSurfaces surfaces[2];
    // Index of the context MakeCurrent last switched to. Instantiate stores it with the new
    // instance and Record prints it, so contexts must be switched through MakeCurrent alone.
    int current = 0;
    // Declared after the surfaces, so when a failure skips TearDown the session is still destroyed
    // before the two contexts.
    std::unique_ptr<hostkit::HostSession> session;
    // Points into the session and is not owned; null before SetUp has opened the session and again
    // once TearDown lets it go.
    hostkit::Host* host = nullptr;
    // Listed once in SetUp. Its size separates good indices from bad ones, and its ranges give
    // SetParameter its legal values.
    std::vector<hostkit::ParamInfo> params;
    std::vector<Instance> instances;
    // Holds IDs that were live and no longer are. Instantiate takes an address out when the module
    // hands it out again; otherwise a live instance could be picked as stale and called without
    // its own context.
    std::vector<void*> staleIDs;
    // Serves twice: as an instance ID the module never gave, and as an all-zero record for
    // UnsupportedCode.
    std::vector<unsigned char> zeroedBlock = std::vector<unsigned char>(4096, 0);
    // One clock for the instances on both contexts, in seconds. Process moves it by 1/30 when it
    // draws the dancer, SetTime by 1/60 or by a jump.
    double hostTime = 0.0;
};

std::string Describe(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// 17 significant digits tell any two doubles apart, so a printed time can be set again exactly.
// The longest text, such as -1.7976931348623157e+308, has 24 characters and fits the buffer.
std::string Describe(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string Describe(const void* id) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", id);
    return text;
}

// Prints the problem, the recorded calls and a command line that runs this one seed with the same
// number of calls, then throws to leave the run from any depth.
void HostileRun::Fail(const std::string& problem) {
    std::printf("FAIL seed %llu, call %d: %s\nlast calls, oldest first:\n",
                static_cast<unsigned long long>(seed), callNumber, problem.c_str());
    for (const std::string& call : lastCalls)
        std::printf("  %s\n", call.c_str());
    std::printf("rerun: zyth-hostile <module> --seed %llu --seeds 1 --calls %d\n",
                static_cast<unsigned long long>(seed), calls);
    // Flushed before the throw, so the report is out even if the clean-up that follows crashes.
    std::fflush(stdout);
    throw Failure();
}

void HostileRun::Record(const std::string& call) {
    // "AB"[current] picks one letter of the literal: A for context 0, B for context 1.
    lastCalls.push_back("#" + std::to_string(callNumber) + " [context " + "AB"[current] + "] " +
                        call);
    // The 41st entry pushes out the oldest, so Fail prints from oldest to newest.
    if (lastCalls.size() > kCallsShown)
        lastCalls.pop_front();
}

FFMixed HostileRun::Call(uint32_t code, FFMixed input, void* id, const std::string& what) {
    // Recorded before the call, so when CheckCall fails the last line of the report is the call
    // that broke the contract.
    Record("code " + std::to_string(code) + " " + what + " instance " + Describe(id));
    FFMixed answer = host->Call(code, input, id, what.c_str());
    CheckCall();
    return answer;
}

void HostileRun::CheckCall() {
    // The first violation ends the run, so the list is empty before each further call and its
    // front belongs to the call just made.
    if (!host->Violations().empty())
        Fail("host GL state contract broken: " + host->Violations().front());
}

void HostileRun::MakeCurrent(int context) {
    if (!surfaces[context].context->MakeCurrent())
        Fail("cannot make context current");
    // Set only after the switch worked, so a failed switch is reported under the context that was
    // current before.
    current = context;
}

float HostileRun::OddFloat() {
    // Mixes values no parameter should take with a few ordinary ones such as 0.5. The count is
    // taken from the array, so a value added here is picked without any other change, though it
    // alters what existing seeds do.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         -std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::max(),
                         -std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::denorm_min(),
                         -0.f,
                         -1.f,
                         2.f,
                         1e30f,
                         -1e30f,
                         0.5f,
                         11.f,
                         1e-30f};
    return odd[Pick(sizeof odd / sizeof odd[0])];
}

uint32_t HostileRun::ParamIndex() {
    // Nine in ten are real parameters. The rest are the first index past the end, 64, the largest
    // signed 32-bit value, and all bits set, which reads as -1 when taken as signed.
    if (Chance(0.9))
        return Pick(static_cast<uint32_t>(params.size()));
    const uint32_t bad[] = {static_cast<uint32_t>(params.size()), 64, 0x7FFFFFFFu, 0xFFFFFFFFu};
    return bad[Pick(4)];
}

// Mostly a live instance; else a deinstantiated one, null, or addresses the module never gave.
void* HostileRun::InstanceID(int* context) {
    *context = current;
    // With an instance alive, 85 in 100 picks are live ones and `context` becomes the context of
    // that instance. For any other ID it stays the current one. This method switches nothing
    // itself; a caller that will make the module use GL does that.
    if (!instances.empty() && Chance(0.85)) {
        const Instance& live = instances[Pick(static_cast<uint32_t>(instances.size()))];
        *context = live.context;
        return live.id;
    }
    switch (Pick(4)) {
    case 0:
        return nullptr;
    case 1:
        if (!staleIDs.empty() && !beside)
            return staleIDs[Pick(static_cast<uint32_t>(staleIDs.size()))];
        // Also stands in for a stale ID when there is none yet or when another run shares the
        // process.
        return reinterpret_cast<void*>(uintptr_t{0x10});
    case 2:
        return reinterpret_cast<void*>(uintptr_t{1});
    default:
        // Unlike the small addresses above this one can be read: a module that looks through an ID
        // before it checks it finds zeros here.
        return zeroedBlock.data();
    }
}

// The extremes now and then; mostly wide outputs, whose analysis field stays small and cheap.
Size HostileRun::OutputSize() {
    // The two odds are drawn in turn: 1 in 100 is tall, then 6 in 100 of the rest wide. The
    // remainder is built below from a width of 1 .. 200.
    if (Chance(0.01))
        return kTallExtremes[Pick(sizeof kTallExtremes / sizeof kTallExtremes[0])];
    if (Chance(0.06))
        return kWideExtremes[Pick(sizeof kWideExtremes / sizeof kWideExtremes[0])];
    int width = 1 + static_cast<int>(Pick(200));
    if (Chance(0.1))
        return {width, 1 + static_cast<int>(Pick(12))};
    // Height runs from 1 to width / 3 + 1: a width of 200 gives 1 .. 67. The + 1 inside keeps the
    // count for Pick at 1 or more, so a width of 1 gives a height of 1.
    return {width, 1 + static_cast<int>(Pick(static_cast<uint32_t>(width / 3 + 1)))};
}

hostkit::Image HostileRun::RandomImage(int width, int height, bool validPremultiplied) {
    hostkit::Image image;
    image.width = width;
    image.height = height;
    // Widened before the product, so the byte count is worked out in size_t and not in int.
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        uint8_t alpha = static_cast<uint8_t>(Pick(256));
        // Valid colour never exceeds alpha: with alpha 100 a channel is Pick(101), so 0 .. 100,
        // and with alpha 0 it must be 0. Otherwise the full 0 .. 255 is drawn whatever alpha is.
        for (int c = 0; c < 3; ++c)
            image.rgba[i + c] = static_cast<uint8_t>(Pick(validPremultiplied ? alpha + 1u : 256u));
        image.rgba[i + 3] = alpha;
    }
    return image;
}

void HostileRun::SetUp() {
    for (int c = 0; c < 2; ++c) {
        std::string error;
        surfaces[c].context = hostkit::GLContext::Create(
            &error, c == 0 ? hostkit::GLProfile::Core : hostkit::GLProfile::Compatibility);
        if (!surfaces[c].context)
            Fail("no GL context: " + error);
    }
    for (int c = 0; c < 2; ++c) {
        // Counting objects and making textures both act on the current context, so the switch
        // comes first.
        MakeCurrent(c);
        ContextSurfaces& s = surfaces[c];
        s.before = hostile::CountLiveGLObjects();
        // The dancer in a larger texture, noise in a texture of its own size and in a larger
        // one, and noise that is not valid premultiplied colour.
        const struct {
            int width, height, textureWidth, textureHeight;
            // 0 is the dancer, 1 noise in valid premultiplied colour, 2 noise without that limit.
            // The dancer has to stay first in the list, as Process uploads a new dancer frame into
            // input 0.
            int kind;
        } inputs[] = {{64, 36, 128, 64, 0},
                      {33, 17, 33, 17, 1},
                      {5, 300, 8, 512, 1},
                      {1, 1, 4, 4, 2},
                      {48, 27, 64, 32, 2}};
        for (const auto& in : inputs) {
            auto texture = std::make_unique<hostkit::HostTexture>();
            hostkit::Image image = in.kind == 0 ? hostkit::DancerFrame(in.width, in.height, 0.0)
                                                : RandomImage(in.width, in.height, in.kind == 1);
            if (!texture->Create(image, in.textureWidth, in.textureHeight))
                Fail("cannot create an input texture");
            s.inputs.push_back(std::move(texture));
        }
        glGenTextures(1, &s.volume);
        glBindTexture(GL_TEXTURE_3D, s.volume);
        // Storage without data is enough: the texture is there to be of the wrong kind, not to be
        // looked at.
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_3D, 0);
        glGenTextures(1, &s.deleted);
        // glGenTextures only reserves a name; the first bind makes it a texture. So it is bound
        // once, then deleted, and the variable keeps the old number because glDeleteTextures does
        // not change its argument.
        glBindTexture(GL_TEXTURE_2D, s.deleted);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &s.deleted);
        // An error of the host's own would otherwise be found later and blamed on the module.
        if (glGetError() != GL_NO_ERROR)
            Fail("the host's own set-up raised a GL error");
    }
    // The loop above left B current. The module is opened on A, and the first step starts from
    // there.
    MakeCurrent(0);
    std::string error;
    // The run's contexts take turns on this thread, so the session is opened on the current
    // one; it keeps the host's whole GL state, which every call is checked against.
    session = std::make_unique<hostkit::HostSession>(kListingProfile);
    if (!session->OpenOnCurrentContext(modulePath, &error, hostkit::Host::Check::FullState))
        Fail("cannot load the module: " + error);
    host = &session->GetHost();
    params = session->Parameters();
    // Opening the session called the module without going through Call, so what the host noted is
    // looked at here.
    CheckCall();
}

void HostileRun::TearDown() {
    for (const Instance& instance : instances) {
        // A module deletes an instance's GL objects in whatever context is current, so each
        // instance is released on its own; otherwise the counts below would not match.
        MakeCurrent(instance.context);
        CallUInt(FF_DEINSTANTIATE_GL, 0, instance.id, "deinstantiate at the end");
    }
    instances.clear();
    // Close does not go through Call either, so its entry is written by hand before it and the
    // check follows it.
    Record("code " + std::to_string(FF_DEINITIALISE) + " deinitialise at the end");
    session->Close();
    // Reads the host inside the session, so the session object has to outlive Close and is reset
    // only at the end.
    CheckCall();
    for (int c = 0; c < 2; ++c) {
        MakeCurrent(c);
        ContextSurfaces& s = surfaces[c];
        // The host's own textures go before the count, since `before` was taken without them.
        s.inputs.clear();
        glDeleteTextures(1, &s.volume);
        hostile::LiveGLObjects after = hostile::CountLiveGLObjects();
        // Any difference fails: more objects mean a leak, fewer mean the module deleted something
        // that was not its own.
        if (after != s.before)
            Fail(std::string("context ") + "AB"[c] + " holds " + after.Describe() +
                 " after every instance is gone, against " + s.before.Describe() + " before");
    }
    // Taken down from the user to the used: the pointer into the session, the session, then the
    // contexts.
    host = nullptr;
    session.reset();
    for (ContextSurfaces& s : surfaces)
        s.context.reset();
}

bool HostileRun::Run() {
    try {
        SetUp();
        // Steps are numbered 0 .. calls - 1. After the loop the number equals `calls`, so with
        // 1000 calls the tear-down entries read #1000.
        for (callNumber = 0; callNumber < calls; ++callNumber)
            Step();
        TearDown();
        return true;
    } catch (const Failure&) {
        // TearDown is not run after a failure; the members' destructors release what is left, and
        // the object counts are not compared.
        return false;
    }
}

void HostileRun::Step() {
    // A host may switch contexts between calls; GL calls are made on the instance's context.
    if (Chance(0.1))
        MakeCurrent(static_cast<int>(Pick(2)));
    // The limits are cumulative, so a share is the distance to the one before: 34 in 100 process,
    // 18 set a parameter (34 .. 51), 4 instantiate, 3 deinstantiate, 4 send unsupported codes.
    // Moving one limit changes the share of both neighbours.
    uint32_t roll = Pick(100);
    // The branch that initialises or deinitialises leaves `instances` as it is, so the module must
    // still know its live instances afterwards and must still be able to make new ones.
    if (roll < 34)
        Process();
    else if (roll < 52)
        SetParameter();
    else if (roll < 60)
        SetTime();
    else if (roll < 65)
        Resize();
    else if (roll < 69)
        Instantiate();
    else if (roll < 72)
        Deinstantiate();
    else if (roll < 73)
        CallUInt(Chance(0.5) ? FF_DEINITIALISE : FF_INITIALISE_V2, 0, nullptr,
                 "initialise or deinitialise");
    else if (roll < 84)
        Metadata();
    else if (roll < 96)
        OtherInstanceCall();
    else
        UnsupportedCode();
}

void HostileRun::Process() {
    int context = current;
    void* id = InstanceID(&context);
    // Drawing uses GL objects of the instance, so its context is made current before the host
    // makes the target or uploads a picture.
    MakeCurrent(context);
    ContextSurfaces& s = surfaces[context];

    Size size = OutputSize();
    // An rgba8 target stores values clamped to 0 .. 1, so a negative, an overbright or a
    // non-finite result shows itself only in a float target.
    bool floatTarget = Chance(0.25);
    hostkit::HostFramebuffer target;
    if (!target.Create(size.width, size.height, floatTarget ? GL_RGBA32F : GL_RGBA8))
        Fail("cannot create the output framebuffer");
    // A defined start: a module that reports success and draws nothing leaves transparent black,
    // which counts as valid colour.
    target.Clear(0, 0, 0, 0);
    // Every frame at a new size, as a host whose output is being dragged.
    if (Chance(0.9)) {
        // One frame in ten goes without this call, so the instance draws to a target of a size it
        // was not told.
        FFGLViewportStruct viewport{0, 0, static_cast<uint32_t>(size.width),
                                    static_cast<uint32_t>(size.height)};
        Call(FF_RESIZE, &viewport, id,
             "resize " + std::to_string(size.width) + " x " + std::to_string(size.height));
    }

    FFGLTextureStruct texture{};
    // Both entries point to one record, so an input count of 2 finds a usable second pointer. The
    // record is filled in below; the pointers already lead to it.
    FFGLTextureStruct* textures[2] = {&texture, &texture};
    ProcessOpenGLStruct frame{1, textures, target.fbo};
    std::string input;
    // Kinds 0 .. 7 each spoil the input in one way; 8 .. 19 leave it as it is, so 12 frames in 20
    // get a good input.
    uint32_t inputKind = Pick(20);
    const hostkit::HostTexture& good = *s.inputs[Pick(static_cast<uint32_t>(s.inputs.size()))];
    texture = {static_cast<uint32_t>(good.width), static_cast<uint32_t>(good.height),
               static_cast<uint32_t>(good.textureWidth), static_cast<uint32_t>(good.textureHeight),
               good.handle};
    // Compared by address: only the first input is the dancer and gets a new picture, one
    // thirtieth of a second further on. The noise pictures stay as SetUp made them.
    if (&good == s.inputs[0].get()) {
        hostTime += 1.0 / 30.0;
        s.inputs[0]->Upload(hostkit::DancerFrame(good.width, good.height, hostTime));
    }
    input = "input " + std::to_string(good.width) + " x " + std::to_string(good.height) + " in " +
            std::to_string(good.textureWidth) + " x " + std::to_string(good.textureHeight);
    switch (inputKind) {
    case 0:
        frame.numInputTextures = 0;
        input = "no input";
        break;
    case 1:
        // The count still says 1, so the module has to test the list itself and not the count
        // alone.
        frame.inputTextures = nullptr;
        input = "null input list";
        break;
    case 2:
        textures[0] = nullptr;
        input = "null input descriptor";
        break;
    case 3:
        // The sizes stay those of the good picture; only the name is wrong.
        texture.Handle = s.volume;
        input += " as a 3D texture";
        break;
    case 4:
        texture.Handle = s.deleted;
        input += " as a deleted texture";
        break;
    case 5:
        texture.Handle = Chance(0.5) ? 999999u : 0u;
        input += " as name " + std::to_string(texture.Handle);
        break;
    case 6: {
        // Descriptor sizes that do not fit the texture.
        const uint32_t sizes[] = {0, 1, 7, 70000, 0xFFFFFFFFu};
        // The four sizes are drawn apart from each other, so a picture may be larger than its
        // texture or have no area, while the handle is still a good texture.
        texture.Width = sizes[Pick(5)];
        texture.Height = sizes[Pick(5)];
        texture.HardwareWidth = sizes[Pick(5)];
        texture.HardwareHeight = sizes[Pick(5)];
        input = "garbage descriptor " + std::to_string(texture.Width) + " x " +
                std::to_string(texture.Height) + " in " + std::to_string(texture.HardwareWidth) +
                " x " + std::to_string(texture.HardwareHeight);
        break;
    }
    case 7:
        // The list has two entries; the larger count leads a module that walks the whole list far
        // past its end.
        frame.numInputTextures = Chance(0.5) ? 2 : 0xFFFFFFFFu;
        input += ", input count " + std::to_string(frame.numInputTextures);
        break;
    default:
        break;
    }

    // Bound and given its viewport before the call, as a host does, and named in the frame record
    // as well.
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, size.width, size.height);
    bool ok = Call(FF_PROCESS_OPENGL, &frame, id,
                   "process " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                       (floatTarget ? " float" : " rgba8") + ", " + input)
                  .UIntValue == FF_SUCCESS;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A refused frame is no failure of the run, whatever the input was. Pixels are judged only
    // when the module says it drew them.
    if (!ok)
        return;
    std::vector<float> px = target.ReadFloat();
    for (size_t i = 0; i < px.size(); i += 4) {
        float a = px[i + 3];
        // Alpha comes first because it is the limit for the colours; the loop stops at the first
        // bad channel. There is no tolerance: 0.5 over alpha 0.5 passes, 0.51 fails.
        bool valid = std::isfinite(a) && a >= 0.f && a <= 1.f;
        for (int c = 0; c < 3 && valid; ++c)
            valid = std::isfinite(px[i + c]) && px[i + c] >= 0.f && px[i + c] <= a;
        if (!valid) {
            // Four floats make a pixel. At a width of 200, i = 1608 is pixel 402, reported as (2,
            // 2).
            size_t pixel = i / 4;
            Fail("output pixel (" + std::to_string(pixel % static_cast<size_t>(size.width)) + ", " +
                 std::to_string(pixel / static_cast<size_t>(size.width)) +
                 ") is not premultiplied colour: " + Describe(px[i]) + " " + Describe(px[i + 1]) +
                 " " + Describe(px[i + 2]) + " " + Describe(a));
        }
    }
}

void HostileRun::Instantiate() {
    // At the limit the step tries to remove an instance instead. Deinstantiate may pick an ID that
    // is not live, so the number need not fall.
    if (instances.size() >= kMaxInstances) {
        Deinstantiate();
        return;
    }
    Size size = OutputSize();
    // An empty viewport has to be accepted: below, only a null one may make the call fail.
    if (Chance(0.05))
        size = {0, 0};
    FFGLViewportStruct viewport{0, 0, static_cast<uint32_t>(size.width),
                                static_cast<uint32_t>(size.height)};
    bool null = Chance(0.05);
    FFMixed answer = Call(FF_INSTANTIATE_GL, null ? nullptr : &viewport, nullptr,
                          null ? "instantiate, null viewport"
                               : "instantiate " + std::to_string(size.width) + " x " +
                                     std::to_string(size.height));
    // The failure value and the pointer share one union, so this is settled before the answer is
    // stored as an ID. A null viewport may be refused or accepted; if accepted, the instance
    // counts as live like any other.
    if (answer.UIntValue == FF_FAIL) {
        if (!null)
            Fail("instantiate failed with a context current");
        return;
    }
    instances.push_back({answer.PointerValue, current});
    Record("  -> instance " + Describe(answer.PointerValue));
    // A new instance may be at an address a deinstantiated one had.
    staleIDs.erase(std::remove(staleIDs.begin(), staleIDs.end(), answer.PointerValue),
                   staleIDs.end());
}

void HostileRun::Deinstantiate() {
    int context = current;
    void* id = InstanceID(&context);
    MakeCurrent(context);
    // Looked up in the run's own list before the call, so what is expected does not rest on how
    // the ID was picked.
    auto live = std::find_if(instances.begin(), instances.end(),
                             [id](const Instance& i) { return i.id == id; });
    bool ok = CallUInt(FF_DEINSTANTIATE_GL, 0, id, "deinstantiate").UIntValue == FF_SUCCESS;
    // Checked both ways: a live ID must succeed, and a null, stale or invented one must be
    // refused.
    if (ok != (live != instances.end()))
        Fail(ok ? "deinstantiate of an unknown instance succeeded"
                : "deinstantiate of a live instance failed");
    if (live != instances.end()) {
        staleIDs.push_back(id);
        instances.erase(live);
    }
}

void HostileRun::SetParameter() {
    int context = current;
    void* id = InstanceID(&context);
    uint32_t index = ParamIndex();
    float value = 0.f;
    // A bad index has no range, so it always takes the odd value below; a good one takes it three
    // times in ten.
    if (index < params.size() && Chance(0.7)) {
        const hostkit::ParamInfo& p = params[index];
        value = std::uniform_real_distribution<float>(p.min, p.max)(random);
        // Options have whole-numbered values: in a range of 0 to 3, a draw of 2.6 is sent as 3 and
        // 0.4 as 0.
        if (p.type == FF_TYPE_OPTION)
            value = std::round(value);
    } else {
        value = OddFloat();
    }
    // One in ten goes by the element call, with an element number of 0 .. 15 whether the parameter
    // has such an element or not.
    bool viaElement = Chance(0.1);
    if (viaElement) {
        SetParameterElementValueStruct record{index, Pick(16), ffMixedFromFloat(value)};
        Call(FF_SET_PARAMETER_ELEMENT_VALUE, Chance(0.05) ? nullptr : &record, id,
             "set element value " + std::to_string(index) + "." +
                 std::to_string(record.ElementNumber) + " = " + Describe(value));
        return;
    }
    SetParameterStruct record{index, ffMixedFromFloat(value)};
    std::string name = index < params.size() ? params[index].name : std::to_string(index);
    Call(FF_SET_PARAMETER, Chance(0.03) ? nullptr : &record, id,
         "set " + name + " = " + Describe(value));
}

void HostileRun::SetTime() {
    int context = current;
    void* id = InstanceID(&context);
    double seconds = hostTime;
    // Five of the eight picks are jumps or odd values; the other three are plain ticks of 1/60
    // second.
    switch (Pick(8)) {
    case 0:
        seconds = hostTime - 5.0;
        break;
    case 1:
        seconds = hostTime + 1000.0;
        break;
    case 2:
        seconds = std::numeric_limits<double>::quiet_NaN();
        break;
    case 3:
        seconds = Chance(0.5) ? std::numeric_limits<double>::infinity() : -1e300;
        break;
    case 4:
        seconds = 0.0;
        break;
    default:
        hostTime += 1.0 / 60.0;
        seconds = hostTime;
        break;
    }
    // A finite jump moves the clock, so later times go on from it: 12 becomes 1012 and the next
    // tick 1012.0167. NaN, infinity and -1e300 are sent but not kept, as they would spoil every
    // later time.
    if (std::isfinite(seconds) && std::fabs(seconds) < 1e9)
        hostTime = seconds;
    Call(FF_SET_TIME, Chance(0.03) ? nullptr : &seconds, id, "set time " + Describe(seconds));
    if (Chance(0.3)) {
        // Usually 60 .. 179 bpm and a phase of 0 .. 0.99; each of the two is replaced by an odd
        // value on its own.
        SetBeatinfoStruct beat{Chance(0.7) ? 60.f + static_cast<float>(Pick(120)) : OddFloat(),
                               Chance(0.7) ? static_cast<float>(Pick(100)) / 100.f : OddFloat()};
        Call(FF_SET_BEATINFO, &beat, id,
             "set beat " + Describe(beat.bpm) + " bpm, phase " + Describe(beat.barPhase));
    }
}

void HostileRun::Resize() {
    int context = current;
    void* id = InstanceID(&context);
    Size size = OutputSize();
    // Width and height are replaced apart from each other, so one may be huge while the other is
    // ordinary. 2000000000 still fits a signed int, but not once it is multiplied by four bytes
    // per pixel.
    const uint32_t huge[] = {0, 0x7FFFFFFFu, 0xFFFFFFFFu, 2000000000u};
    FFGLViewportStruct viewport{Pick(64), Pick(64), static_cast<uint32_t>(size.width),
                                static_cast<uint32_t>(size.height)};
    if (Chance(0.1))
        viewport.width = huge[Pick(4)];
    if (Chance(0.1))
        viewport.height = huge[Pick(4)];
    Call(FF_RESIZE, Chance(0.03) ? nullptr : &viewport, id,
         "resize " + std::to_string(viewport.width) + " x " + std::to_string(viewport.height));
}

void HostileRun::Metadata() {
    uint32_t index = ParamIndex();
    const uint32_t codes[] = {FF_GET_INFO,
                              FF_GET_EXTENDED_INFO,
                              FF_GET_NUM_PARAMETERS,
                              FF_GET_PARAMETER_NAME,
                              FF_GET_PARAMETER_DEFAULT,
                              FF_GET_PARAMETER_TYPE,
                              FF_GET_PLUGIN_CAPS,
                              FF_GET_NUM_PARAMETER_ELEMENTS,
                              FF_GET_PARAMETER_ELEMENT_NAME,
                              FF_GET_PARAMETER_ELEMENT_VALUE,
                              FF_GET_RANGE};
    // These codes ask about the plugin, not an instance, so they go out with a null ID. The input
    // takes one of three forms: an element record, a range record, or a plain number.
    uint32_t code = codes[Pick(sizeof codes / sizeof codes[0])];
    bool null = Chance(0.05);
    if (code == FF_GET_PARAMETER_ELEMENT_NAME || code == FF_GET_PARAMETER_ELEMENT_VALUE) {
        GetParameterElementNameStruct query{index, Chance(0.8) ? Pick(4) : 0xFFFFFFFFu};
        FFMixed answer = Call(code, null ? nullptr : &query, nullptr,
                              "element query " + std::to_string(index) + "." +
                                  std::to_string(query.ElementNumber));
        if (code == FF_GET_PARAMETER_ELEMENT_NAME)
            ExpectText(answer, "element name");
    } else if (code == FF_GET_RANGE) {
        GetRangeStruct query{index, {0.f, 0.f}};
        Call(code, null ? nullptr : &query, nullptr, "range of " + std::to_string(index));
    } else {
        // Capabilities have numbers of their own, so 0 .. 39 is asked there in place of a
        // parameter index.
        uint32_t input = code == FF_GET_PLUGIN_CAPS ? Pick(40) : index;
        FFMixed answer = CallUInt(code, input, nullptr, "metadata " + std::to_string(input));
        if (code == FF_GET_PARAMETER_NAME)
            ExpectText(answer, "parameter name");
    }
}

void HostileRun::OtherInstanceCall() {
    int context = current;
    void* id = InstanceID(&context);
    switch (Pick(7)) {
    case 0: {
        uint32_t index = ParamIndex();
        FFMixed answer =
            CallUInt(FF_GET_PARAMETER_DISPLAY, index, id, "display text " + std::to_string(index));
        // The failure value and null are ruled out first, since length() reads through the
        // pointer. A text of exactly 64 characters still passes.
        if (answer.UIntValue != FF_FAIL && answer.PointerValue &&
            std::char_traits<char>::length(static_cast<const char*>(answer.PointerValue)) > 64)
            Fail("display text longer than 64 characters");
        break;
    }
    case 1:
        LaterCode();
        break;
    case 2: {
        uint32_t index = ParamIndex();
        CallUInt(FF_GET_PARAMETER, index, id, "get parameter " + std::to_string(index));
        break;
    }
    case 3: {
        uint32_t index = Chance(0.7) ? 0 : Pick(8);
        CallUInt(FF_GET_IN_PARAMETER_STATUS, index, id, "input status " + std::to_string(index));
        break;
    }
    case 4: {
        // Name and version are null independently, so a record may carry just one of them.
        SetHostinfoStruct info{Chance(0.5) ? "Hostile" : nullptr, Chance(0.5) ? "0.1" : nullptr};
        Call(FF_SET_HOSTINFO, Chance(0.1) ? nullptr : &info, id, "host info");
        break;
    }
    case 5:
        CallUInt(FF_SET_SAMPLERATE, Chance(0.5) ? 48000u : Pick(0xFFFFFFFFu), id, "sample rate");
        break;
    // Both values are odd here, while SetTime mostly sends a plausible beat.
    default: {
        SetBeatinfoStruct beat{OddFloat(), OddFloat()};
        Call(FF_SET_BEATINFO, Chance(0.1) ? nullptr : &beat, id,
             "set beat " + Describe(beat.bpm) + " bpm, phase " + Describe(beat.barPhase));
        break;
    }
    }
}

void HostileRun::UnsupportedCode() {
    int context = current;
    void* id = InstanceID(&context);
    const uint32_t codes[] = {1,  3,  11, 12, 14, 24, 25, 26,
                              27, 28, 29, 30, 49, 52, 99, 0xFFFFFFFFu};
    // The random number covers 0 .. 0xFFFFFFFE and may happen to be a code the module knows. The
    // answer is not judged; the state contract still is.
    uint32_t code = Chance(0.8) ? codes[Pick(sizeof codes / sizeof codes[0])] : Pick(0xFFFFFFFFu);
    // The record is 4096 readable bytes. The number is not an address, so a module that takes the
    // input of an unknown code for a pointer crashes here.
    if (Chance(0.5))
        Call(code, zeroedBlock.data(), id, "code with a zeroed record");
    else
        CallUInt(code, Pick(0xFFFFFFFFu), id, "code with a number");
}

// Hosts read a name's answer as text: a string or a null pointer, never the failure value.
void HostileRun::ExpectText(FFMixed answer, const std::string& what) {
    // The failure value is widened to pointer size for the comparison. Null passes, and so does
    // any other pointer; the text behind it is not read.
    if (answer.PointerValue == reinterpret_cast<void*>(uintptr_t{FF_FAIL}))
        Fail(what + " answered the failure value instead of a null pointer");
}

// The codes hosts send beside the core ones: connect, usage, short name, thumbnail, file
// extensions, visibility, events, separators, groups. Each with its kind of input, sometimes
// null; text answers that have nothing to give are null pointers.
void HostileRun::LaterCode() {
    int context = current;
    void* id = InstanceID(&context);
    uint32_t index = ParamIndex();
    const std::string of = " " + std::to_string(index);
    // Six of the eight picks have a case; the string query at the end takes the other two, so it
    // comes twice as often as each of the rest.
    switch (Pick(8)) {
    case 0:
        CallUInt(Chance(0.5) ? FF_CONNECT : FF_DISCONNECT, 0u, id, "connect or disconnect");
        break;
    case 1: {
        const uint32_t codes[] = {FF_GET_PARAMETER_USAGE, FF_GET_NUM_FILE_PARAMETER_EXTENSIONS,
                                  FF_GET_PARAMETER_VISIBILITY, FF_GET_NUM_ELEMENT_SEPARATORS};
        CallUInt(codes[Pick(4)], index, Chance(0.5) ? id : nullptr, "parameter query" + of);
        break;
    }
    case 2:
        // Any answer but null fails, including the failure value.
        if (CallUInt(FF_GET_PLUGIN_SHORT_NAME, index, id, "short name").PointerValue)
            Fail("short name answered a pointer");
        break;
    case 3: {
        GetParameterPairStruct pair{index, Pick(4)};
        bool extension = Chance(0.5);
        FFMixed answer =
            Call(extension ? FF_GET_FILE_PARAMETER_EXTENSION : FF_GET_SEPARATOR_ELEMENT_INDEX,
                 Chance(0.1) ? nullptr : &pair, nullptr, "pair query" + of);
        // Only the extension answers with text; a separator's index is a number and is not judged.
        if (extension && answer.PointerValue)
            Fail("file extension answered a pointer");
        break;
    }
    case 4: {
        // As hosts do: the size first, then the pixels into a buffer of that size.
        GetThumbnailStruct query{Pick(4096), Pick(4096), nullptr};
        if (Chance(0.1)) {
            Call(FF_GET_THUMBNAIL, nullptr, nullptr, "thumbnail without a record");
            break;
        }
        // A module without a thumbnail may refuse, and the step ends there.
        if (Call(FF_GET_THUMBNAIL, &query, nullptr, "thumbnail size").UIntValue != FF_SUCCESS)
            break;
        // Takes its size from the record after the first call, so the module's own answer decides
        // how much room the second call gets. The product is worked out in size_t, as it may not
        // fit 32 bits.
        std::vector<uint8_t> pixels(static_cast<size_t>(query.width) * query.height * 4);
        query.rgbaPixelBuffer = pixels.data();
        Call(FF_GET_THUMBNAIL, &query, nullptr, "thumbnail pixels");
        break;
    }
    case 5: {
        // A count of up to 99 beside a null array: the module must not trust the count alone.
        GetParamEventsStruct events{Pick(100), nullptr};
        Call(FF_GET_PARAMETER_EVENTS, Chance(0.1) ? nullptr : &events, id, "parameter events");
        break;
    }
    default: {
        // The host's zeroed buffer, with guard bytes the module must not reach.
        char buffer[40] = {};
        // At most 32 of the 40 bytes are offered, so 8 or more always stay behind as guard. With
        // room 10, bytes 10 .. 39 must still be zero; with room 0, the whole buffer must.
        const uint32_t room = Pick(33);
        GetStringStruct query{index, {buffer, room}};
        bool group = Chance(0.5);
        Call(group ? FF_GET_PARAMETER_GROUP : FF_GET_PARAMETER_DISPLAY_NAME,
             Chance(0.1) ? nullptr : &query, group ? nullptr : id,
             (group ? "group" : "display name") + of + " into " + std::to_string(room));
        for (size_t at = room; at < sizeof buffer; ++at)
            if (buffer[at] != 0)
                Fail("string query written past maxToWrite");
        break;
    }
    }
}

} // namespace

// Runs the seeds in turn and stops at the first that fails. Exits with 0 when all held, 1 when a
// run or the shared set-up failed, and 2 for an unknown profile or options that do not combine.
int main(int argc, char** argv) {
    CLI::App app{"A hostile FFGL host: randomised plugMain sequences with checks after each call"};
    std::string modulePath;
    uint64_t firstSeed = 1;
    int seeds = 1;
    int calls = 1000;
    app.set_version_flag("--version", std::string("zyth-hostile ") + zyth::kPackageVersion,
                         "Print the package version and exit");
    app.add_option("module", modulePath, "the FFGL module to load")->required();
    app.add_option("--seed", firstSeed, "the first seed");
    app.add_option("--seeds", seeds, "how many seeds, one after the other")
        ->check(CLI::PositiveNumber);
    app.add_option("--calls", calls, "calls per seed")->check(CLI::PositiveNumber);
    int threads = 1;
    app.add_option("--threads", threads, "runs at once, each on a thread of its own")
        ->check(CLI::Range(1, 2));
    std::string profileName;
    app.add_option("--host-profile", profileName,
                   "call as this host profile does instead: " + hostkit::HostProfileNames());
    // Returns from main by itself on a bad option and for --help and --version.
    CLI11_PARSE(app, argc, argv);
    const hostkit::HostProfile* profile = nullptr;
    // The assignment is meant: a name is looked up only if one was given, and a null profile
    // afterwards stands for the hostile run.
    if (!profileName.empty() && !(profile = hostkit::FindHostProfile(profileName))) {
        std::fprintf(stderr, "unknown host profile \"%s\"; valid: %s\n", profileName.c_str(),
                     hostkit::HostProfileNames().c_str());
        return 2;
    }

    if (threads > 1 && profile) {
        std::fprintf(stderr, "--threads and --host-profile do not combine\n");
        return 2;
    }
    // The host's own GL entry points and the module are loaded once, before any thread
    // starts, as a host loads its plugins before it opens its output windows.
    std::unique_ptr<hostkit::GLContext> first;
    // Declared after `first`, so the module is let go before that context when main returns.
    std::unique_ptr<hostkit::Module> loaded;
    if (threads > 1) {
        std::string error;
        if (!(first = hostkit::GLContext::Create(&error)) ||
            !(loaded = hostkit::Module::Load(modulePath, &error))) {
            std::fprintf(stderr, "cannot set up the host: %s\n", error.c_str());
            return 1;
        }
        // A context can be current on one thread at a time. This one only has to exist while the
        // runs use contexts of their own.
        first->ReleaseCurrent();
    }

    for (int i = 0; i < seeds; ++i) {
        uint64_t seed = firstSeed + static_cast<uint64_t>(i);
        if (threads > 1) {
            // The second run's seed lies far from any the first runs take.
            bool held[2] = {};
            // Captures by reference, which holds because the thread is joined before `held` and
            // `seed` go out of scope. Each run writes its own element, and both are read after the
            // join.
            std::thread other(
                [&] { held[1] = HostileRun(modulePath, seed + 1000, calls, true).Run(); });
            held[0] = HostileRun(modulePath, seed, calls, true).Run();
            // Joined before the results are looked at, so a failure of one run lets the other
            // finish first; destroying a thread not yet joined would end the process.
            other.join();
            if (!held[0] || !held[1])
                return 1;
        } else if (profile ? !hostile::RunProfile(modulePath, *profile, seed, calls)
                           : !HostileRun(modulePath, seed, calls).Run()) {
            return 1;
        }
        std::printf("seed %llu%s%s%s: %d calls, every check held\n",
                    static_cast<unsigned long long>(seed), profile ? ", host profile " : "",
                    profile ? profile->name : "", threads > 1 ? ", two threads at once" : "",
                    calls);
        // Flushed for each seed, so a log shows how far the program came if a later seed crashes
        // or hangs.
        std::fflush(stdout);
    }
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer stops a process that exits while the module's writer thread, which holds
    // the module until it has been idle a while, unloads the EGL driver under it.
    loaded.reset();
    // Released after the module, in the order main would use on its way out.
    first.reset();
    // Waits at most 150 times 100 ms, 15 seconds, and then exits whether the module is gone or
    // not.
    for (int wait = 0; wait < 150 && testing_support::Mapped(modulePath); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
#endif
    return 0;
}
