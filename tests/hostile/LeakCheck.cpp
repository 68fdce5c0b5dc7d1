// zyth-leakcheck <module> --cycles N: instantiate, process, deinstantiate, N times, through
// plugMain, alternating between two GL contexts, one to three instances at a time, with every
// part of the pipeline switched on in turn (stabilisation and the reveal trail, Studio 3D, the
// debris system with each material, the render-scale target from the shared pool, output size
// changes). One instance on each context lives through all cycles, so that the program cache
// keeps the linked programs and a cycle costs frames, not the GL's compiles; it goes last.
// Afterwards each context must hold exactly the GL objects it held before, kind by kind, and
// resident memory must be flat: the mean over the last quarter of the measured cycles may
// exceed the mean over their first quarter by at most --rss-tolerance-kib. Means, because the
// GL driver's own allocations move resident memory by megabytes from one cycle to the next.
// Then a show: --frames frames of one instance whose controls move through every stage;
// the heap in use (not resident memory, which the allocator keeps) after a warm-up may grow by
// at most --heap-growth-kib per 1,000 frames.
#include "LiveGLObjects.h"

#include "GLContext.h"
#include "Host.h"
#include "HostTextures.h"
#include "Module.h"
#include "SyntheticDancer.h"

#include <CLI/CLI.hpp>
#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count; GCC installs no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Resident set size of this process in KiB.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes of heap the process has allocated and not freed. Under AddressSanitizer its own
// allocator keeps the count.
int64_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

struct Side {
    std::unique_ptr<hostkit::GLContext> context;
    hostkit::HostTexture input;
    hostkit::HostFramebuffer targets[2];
    hostile::LiveGLObjects before;
};

// Wide outputs keep the analysis field small (480 x 30 and 480 x 24), so cycles are cheap;
// the two field heights make instances re-create their analysis targets.
const int kSizes[2][2] = {{128, 8}, {160, 8}};

double Mean(const std::vector<long>& values, size_t begin, size_t end) {
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(values[i]);
    return sum / static_cast<double>(end - begin);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"GL objects and resident memory after instantiate/process/deinstantiate cycles"};
    std::string modulePath;
    int cycles = 40;
    int warmUp = 10;
    long toleranceKiB = 8192;
    int showFrames = 0;
    int showWarmUp = 300;
    double heapGrowthKiB = 16.0;
    app.add_option("module", modulePath, "the FFGL module to load")->required();
    app.add_option("--cycles", cycles, "cycles measured after the warm-up")
        ->check(CLI::Range(4, 1000000));
    app.add_option("--warm-up", warmUp, "cycles before the memory baseline is taken");
    app.add_option("--rss-tolerance-kib", toleranceKiB, "largest resident growth accepted");
    app.add_option("--frames", showFrames, "frames of the show measured after its warm-up");
    app.add_option("--show-warm-up", showWarmUp, "frames before the show's heap baseline");
    app.add_option("--heap-growth-kib", heapGrowthKiB,
                   "largest heap growth per 1,000 show frames accepted");
    CLI11_PARSE(app, argc, argv);

    std::string error;
    Side sides[2];
    for (Side& side : sides) {
        side.context = hostkit::GLContext::Create(&error);
        if (!side.context) {
            std::printf("FAIL: no GL context: %s\n", error.c_str());
            return 1;
        }
    }
    for (Side& side : sides) {
        side.context->MakeCurrent();
        if (!side.input.Create(hostkit::DancerFrame(96, 54, 0.0), 128, 64) ||
            !side.targets[0].Create(kSizes[0][0], kSizes[0][1]) ||
            !side.targets[1].Create(kSizes[1][0], kSizes[1][1])) {
            std::printf("FAIL: cannot create the host's textures\n");
            return 1;
        }
        side.before = hostile::CountLiveGLObjects();
    }
    std::unique_ptr<hostkit::Module> module = hostkit::Module::Load(modulePath, &error);
    if (!module) {
        std::printf("FAIL: %s\n", error.c_str());
        return 1;
    }
    hostkit::Host host(*module);
    std::vector<hostkit::ParamInfo> params = host.Parameters();
    auto set = [&](void* instance, const char* name, float value) {
        int index = host.FindParameter(params, name);
        if (index >= 0)
            host.SetParameter(instance, static_cast<uint32_t>(index), value);
    };

    void* anchors[2] = {};
    for (int c = 0; c < 2; ++c) {
        sides[c].context->MakeCurrent();
        anchors[c] = host.Instantiate(kSizes[0][0], kSizes[0][1]);
        if (!anchors[c]) {
            std::printf("FAIL: instantiate failed\n");
            return 1;
        }
        // Every optional program once: the reveal trail, the plain copy, the debris.
        set(anchors[c], "Motion_Mode", 1.f);
        set(anchors[c], "Studio_3D", 0.5f);
        set(anchors[c], "Material", 1.f);
        set(anchors[c], "Debris", 0.9f);
        set(anchors[c], "Render_Scale", 3.f);
        for (int frame = 0; frame < 2; ++frame)
            host.Process(anchors[c], &sides[c].input, sides[c].targets[0]);
    }

    int failures = 0;
    std::vector<long> residentKiB;
    double seconds = 0.0;
    for (int cycle = 0; cycle < warmUp + cycles; ++cycle) {
        Side& side = sides[cycle % 2];
        side.context->MakeCurrent();
        const hostkit::HostFramebuffer& target = side.targets[(cycle / 2) % 2];
        std::vector<void*> instances;
        for (int i = 0; i <= cycle % 3; ++i) {
            void* instance = host.Instantiate(target.width, target.height);
            if (!instance) {
                std::printf("FAIL: cycle %d: instantiate failed\n", cycle);
                return 1;
            }
            instances.push_back(instance);
            set(instance, "Motion_Mode", 1.f);
            set(instance, "Studio_3D", (cycle % 4) / 3.f);
            set(instance, "Scope", static_cast<float>(cycle % 2));
            set(instance, "Mask_Source", static_cast<float>((cycle / 2) % 2));
            set(instance, "Material", static_cast<float>(cycle % 12));
            set(instance, "Debris", 0.9f);
            set(instance, "Render_Scale", static_cast<float>((cycle + i) % 4));
        }
        for (int frame = 0; frame < 2; ++frame) {
            seconds += 1.0 / 30.0;
            side.input.Upload(hostkit::DancerFrame(96, 54, seconds));
            for (void* instance : instances) {
                host.SetTime(instance, seconds);
                if (!host.Process(instance, &side.input, target)) {
                    std::printf("FAIL: cycle %d: a frame failed\n", cycle);
                    ++failures;
                }
            }
        }
        for (void* instance : instances)
            host.Deinstantiate(instance);
        if (cycle >= warmUp)
            residentKiB.push_back(ResidentKiB());
    }
    // The show: the first context's anchor with a moving picture and moving controls.
    if (showFrames > 0) {
        Side& side = sides[0];
        side.context->MakeCurrent();
        int64_t baseline = 0;
        uint32_t random = 1;
        auto slider = [&random] {
            random = random * 1664525u + 1013904223u;
            return static_cast<float>(random >> 8) / 16777216.f;
        };
        for (int frame = 0; frame < showWarmUp + showFrames; ++frame) {
            if (frame == showWarmUp)
                baseline = HeapInUse();
            // The performer's sliders and option lists, moved every few frames through every
            // combination the warm-up has already built.
            if (frame % 5 == 0) {
                set(anchors[0], "Glow", slider());
                set(anchors[0], "Studio_3D", slider());
                set(anchors[0], "Debris", slider());
                set(anchors[0], "Material", static_cast<float>((frame / 5) % 12));
                set(anchors[0], "Render_Scale", static_cast<float>((frame / 15) % 4));
                set(anchors[0], "Scope", static_cast<float>((frame / 35) % 2));
                set(anchors[0], "Motion_Mode", static_cast<float>((frame / 55) % 2));
            }
            seconds += 1.0 / 60.0;
            side.input.Upload(hostkit::DancerFrame(96, 54, seconds));
            host.SetTime(anchors[0], seconds);
            if (!host.Process(anchors[0], &side.input, side.targets[0])) {
                std::printf("FAIL: show frame %d failed\n", frame);
                ++failures;
                break;
            }
        }
        const double grownKiB = static_cast<double>(HeapInUse() - baseline) / 1024.0;
        const double perThousand = grownKiB * 1000.0 / showFrames;
        std::printf("heap in use over %d show frames after %d warm-up frames: %+.1f KiB, "
                    "%+.2f KiB per 1,000 frames (tolerance %.1f KiB)\n",
                    showFrames, showWarmUp, grownKiB, perThousand, heapGrowthKiB);
        if (perThousand > heapGrowthKiB) {
            std::printf("FAIL: the heap grew by more than the tolerance over the show\n");
            ++failures;
        }
    }
    for (int c = 0; c < 2; ++c) {
        sides[c].context->MakeCurrent();
        host.Deinstantiate(anchors[c]);
    }
    host.Deinitialise();

    for (const std::string& violation : host.Violations()) {
        std::printf("FAIL: %s\n", violation.c_str());
        ++failures;
    }
    for (int c = 0; c < 2; ++c) {
        sides[c].context->MakeCurrent();
        hostile::LiveGLObjects after = hostile::CountLiveGLObjects();
        std::printf("context %c: before %s\n           after  %s\n", "AB"[c],
                    sides[c].before.Describe().c_str(), after.Describe().c_str());
        if (after != sides[c].before) {
            std::printf("FAIL: context %c holds other GL objects than before the cycles\n",
                        "AB"[c]);
            ++failures;
        }
    }
    size_t quarter = residentKiB.size() / 4;
    double first = Mean(residentKiB, 0, quarter);
    double last = Mean(residentKiB, residentKiB.size() - quarter, residentKiB.size());
    std::printf("resident memory after the %d warm-up cycles: %.0f KiB over the first quarter of "
                "the %d cycles, %.0f KiB over the last (%+.0f KiB, tolerance %ld KiB)\n",
                warmUp, first, cycles, last, last - first, toleranceKiB);
    if (last - first > static_cast<double>(toleranceKiB)) {
        std::printf("FAIL: resident memory grew by more than the tolerance\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
