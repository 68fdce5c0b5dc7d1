// Debris through the shipped module's entry point: pieces of the synthetic dancer thrown off
// its moving outline, kept while debris is off and across a resize, kept apart between two
// instances, and drawn at the host's size whatever the render scale. Every test also checks,
// on tear-down, that each call handed the host's GL state back.
#include "SyntheticDancer.h"
#include "support/GLReadback.h"
#include "support/ModuleFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using testing_support::ModuleTest;
using testing_support::SolidImage;

namespace {

// A wide frame keeps the analysis field small (480 x 120), so frames stay quick.
const int kWidth = 200, kHeight = 50;
const double kFrameTime = 1.0 / 30.0;
const float kSolid = 3, kSparks = 9, kNone = 0;
const float kPerson = 1; // Scope: the outline pieces fly off is the person mask's

struct Picture {
    int width = 0, height = 0;
    std::vector<float> rgba;
};

// Pixels where two pictures of one size differ by more than `threshold` in some channel, in
// the rows from `firstRow` (counted from the bottom) up.
int DifferingPixels(const Picture& a, const Picture& b, float threshold = 0.1f, int firstRow = 0) {
    int count = 0;
    for (size_t i = static_cast<size_t>(std::max(firstRow, 0)) * a.width * 4; i < a.rgba.size();
         i += 4) {
        float d = 0.f;
        for (size_t c = 0; c < 4; ++c)
            d = std::max(d, std::fabs(a.rgba[i + c] - b.rgba[i + c]));
        count += d > threshold;
    }
    return count;
}

float MaxDifference(const Picture& a, const Picture& b) {
    float d = 0.f;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        d = std::max(d, std::fabs(a.rgba[i] - b.rgba[i]));
    return d;
}

class DebrisModule : public ModuleTest {
protected:
    void SetUp() override { LoadModule(testing_support::ShippedModulePath()); }

    void TearDown() override {
        for (void* instance : instances)
            EXPECT_TRUE(host->Deinstantiate(instance));
        instances.clear();
        ModuleTest::TearDown();
    }

    void* NewInstance(float material, int width = kWidth, int height = kHeight) {
        void* instance = host->Instantiate(width, height);
        EXPECT_NE(instance, nullptr);
        if (instance) {
            instances.push_back(instance);
            Set(instance, "Material", material);
            Set(instance, "Scope", kPerson);
        }
        return instance;
    }

    void Set(void* instance, const char* name, float value) {
        EXPECT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
    }

    // One frame of `image` at host time `seconds`, drawn into a fresh target of the image's size.
    Picture Frame(void* instance, const hostkit::Image& image, double seconds) {
        Picture picture;
        hostkit::HostTexture input;
        hostkit::HostFramebuffer target;
        EXPECT_TRUE(input.Create(image));
        EXPECT_TRUE(target.Create(image.width, image.height, GL_RGBA8));
        EXPECT_TRUE(host->SetTime(instance, seconds));
        EXPECT_TRUE(host->Process(instance, &input, target));
        picture.width = image.width;
        picture.height = image.height;
        picture.rgba = target.ReadFloat();
        return picture;
    }

    // Frames first .. last - 1 of the dancing figure, one every 1/30 s; the last picture.
    Picture Dance(void* instance, int first, int last, int width = kWidth, int height = kHeight) {
        Picture picture;
        for (int n = first; n < last; ++n)
            picture = Frame(instance, hostkit::DancerFrame(width, height, n * kFrameTime),
                            n * kFrameTime);
        return picture;
    }

    std::vector<void*> instances;
};

// An empty, fully transparent picture: no person, so no outline to be born from and no body
// to hit, and every piece in view.
hostkit::Image Empty(int width = kWidth, int height = kHeight) {
    return SolidImage(width, height, 0.f, 0.f, 0.f, 0.f);
}

TEST_F(DebrisModule, SparksFlyOffAMovingDancerAndNotOffAStillOne) {
    void* sparks = NewInstance(kSparks);
    void* plain = NewInstance(kNone);
    int moving = 0;
    for (int n = 0; n < 12; ++n) {
        hostkit::Image image = hostkit::DancerFrame(kWidth, kHeight, n * kFrameTime);
        moving = DifferingPixels(Frame(sparks, image, n * kFrameTime),
                                 Frame(plain, image, n * kFrameTime));
    }
    EXPECT_GT(moving, 10) << "no pieces after 12 frames of dancing";

    void* stillSparks = NewInstance(kSparks);
    void* stillPlain = NewInstance(kNone);
    const hostkit::Image pose = hostkit::DancerFrame(kWidth, kHeight, 0.25);
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        EXPECT_LE(MaxDifference(Frame(stillSparks, pose, n * kFrameTime),
                                Frame(stillPlain, pose, n * kFrameTime)),
                  1.5f / 255.f);
    }
}

// A keyed disc of straight colour with a one-pixel soft edge; cy in pixels from the bottom.
hostkit::Image Disc(int width, int height, float cx, float cy, float radius) {
    hostkit::Image image = SolidImage(width, height, 0.f, 0.f, 0.f, 0.f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            const float a = std::clamp(radius - d + 0.5f, 0.f, 1.f);
            uint8_t* texel = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            const float rgba[4] = {0.8f * a, 0.7f * a, 0.5f * a, a};
            for (int c = 0; c < 4; ++c)
                texel[c] = static_cast<uint8_t>(std::lround(rgba[c] * 255.f));
        }
    return image;
}

// Drips are born where the outline faces down and the picture moves while the body is nearly
// still. A disc that stands still throws nothing, drips included; sinking too slowly to throw
// pieces off, it drips with Water and Viscous and with no other material, only from its
// underside, once Motion Sens is high enough for so slow a move to count.
TEST_F(DebrisModule, DripsFallOnlyFromASlowlySinkingBody) {
    const int width = 400, height = 100, stillFrames = 10, frames = 40;
    const float radius = 30.f, start = 65.f; // the disc's centre, in pixels from the bottom
    const float sink = 0.03f;                // frame heights per second
    const float kWater = 5, kViscous = 6;
    struct Case {
        const char* name;
        float material;
        float motionSens;
        bool drips;
    };
    const Case cases[] = {{"Water", kWater, 1.f, true},
                          {"Viscous", kViscous, 1.f, true},
                          {"Solid", kSolid, 1.f, false},
                          {"Water at the default Motion Sens", kWater, 0.5f, false}};
    // Without Motion Mode "Motion" the motion history changes only the debris.
    void* plain = NewInstance(kNone, width, height);
    std::vector<void*> debris;
    for (const Case& c : cases) {
        debris.push_back(NewInstance(c.material, width, height));
        Set(debris.back(), "Motion_Sens", c.motionSens);
    }
    // Per case: differing pixels while still, while sinking, and while sinking above the
    // disc's centre, which no drip reaches.
    std::vector<std::array<int, 3>> counts(std::size(cases));
    for (int n = 0; n < frames; ++n) {
        const double t = n * kFrameTime;
        const float cy =
            start - (n < stillFrames
                         ? 0.f
                         : sink * height * static_cast<float>(t - stillFrames * kFrameTime));
        const hostkit::Image disc = Disc(width, height, width / 2.f, cy, radius);
        const Picture none = Frame(plain, disc, t);
        // The rows whose pixel centres lie above the disc's centre.
        const int aboveCentre = static_cast<int>(std::floor(cy - 0.5f)) + 1;
        for (size_t m = 0; m < debris.size(); ++m) {
            const Picture p = Frame(debris[m], disc, t);
            counts[m][n < stillFrames ? 0 : 1] += DifferingPixels(p, none);
            if (n >= stillFrames)
                counts[m][2] += DifferingPixels(p, none, 0.1f, aboveCentre);
        }
    }
    for (size_t m = 0; m < debris.size(); ++m) {
        SCOPED_TRACE(cases[m].name);
        EXPECT_EQ(counts[m][0], 0) << "pieces from a still disc";
        if (cases[m].drips)
            EXPECT_GT(counts[m][1], 100) << "no drips from the sinking disc";
        else
            EXPECT_EQ(counts[m][1], 0) << "pieces thrown off a slow disc";
        EXPECT_EQ(counts[m][2], 0) << "pieces above the disc's centre";
    }
}

// Choosing a material mid-show must not hold the frame for a compile: every program the debris
// draws with is requested at instantiation and built one a frame over the frames that follow, so
// once those have played the first frame of each material (and of debris itself) creates none.
// The switch frames' times against the median are printed, not asserted.
TEST_F(DebrisModule, ChoosingAMaterialDuringTheShowBuildsNoProgram) {
    void* instance = NewInstance(kNone);
    const int kMostPrograms = 40;
    // The first frame starts none of them; each later one starts one.
    Dance(instance, 0, 1);
    int n = 1;
    for (std::vector<GLuint> built;
         n < kMostPrograms && testing_support::LiveProgramNames() != built; ++n) {
        built = testing_support::LiveProgramNames();
        Dance(instance, n, n + 1);
    }
    ASSERT_LT(n, kMostPrograms) << "the frames go on building programs";
    std::vector<double> steady, switches;
    auto timedFrame = [&](int n) {
        const hostkit::Image image = hostkit::DancerFrame(kWidth, kHeight, n * kFrameTime);
        const auto start = std::chrono::steady_clock::now();
        Frame(instance, image, n * kFrameTime);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    for (int option = 1; option <= 11; ++option) {
        SCOPED_TRACE("Material option " + std::to_string(option));
        const std::vector<GLuint> before = testing_support::LiveProgramNames();
        Set(instance, "Material", static_cast<float>(option));
        switches.push_back(timedFrame(n++));
        EXPECT_EQ(testing_support::LiveProgramNames(), before);
        for (int k = 0; k < 3; ++k)
            steady.push_back(timedFrame(n++));
    }
    std::sort(steady.begin(), steady.end());
    const double median = steady[steady.size() / 2];
    const auto worst = std::max_element(switches.begin(), switches.end());
    std::printf("material switch frames: worst %.1f ms (option %d), median frame %.1f ms, "
                "ratio %.2f\n",
                *worst, static_cast<int>(worst - switches.begin()) + 1, median, *worst / median);
}

// Pieces stand still while debris is off: an instance switched off for a few frames and on
// again draws what an instance that was never off draws.
TEST_F(DebrisModule, SwitchingDebrisOffAndOnKeepsThePiecesWhereTheyWere) {
    void* paused = NewInstance(kSolid);
    void* steady = NewInstance(kSolid);
    void* plain = NewInstance(kNone);
    for (void* instance : {paused, steady, plain}) {
        Set(instance, "Edge_Smooth", 0.f); // the mask field follows the picture at once
        Set(instance, "Debris", 1.f);
        Dance(instance, 0, 12);
    }
    const double last = 11 * kFrameTime, next = 12 * kFrameTime;

    // Off: the host repeats its last time, so the frame after has the same step as `steady`'s.
    Set(paused, "Debris", 0.f);
    for (int n = 0; n < 5; ++n)
        Frame(paused, Empty(), last);
    Set(paused, "Debris", 1.f);

    Picture resumed = Frame(paused, Empty(), next);
    Picture reference = Frame(steady, Empty(), next);
    Picture none = Frame(plain, Empty(), next);
    EXPECT_GT(DifferingPixels(reference, none), 10) << "no pieces in view";
    EXPECT_LE(MaxDifference(resumed, reference), 1.5f / 255.f);
}

// Where a debris frame differs from the same frame without debris: how many pixels, and
// their centroid in uv.
struct Coverage {
    int count = 0;
    double u = 0.0, v = 0.0;
};

Coverage PieceCoverage(const Picture& p, const Picture& none) {
    Coverage c;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
            float d = 0.f;
            for (size_t k = 0; k < 4; ++k)
                d = std::max(d, std::fabs(p.rgba[i + k] - none.rgba[i + k]));
            if (d > 0.1f) {
                ++c.count;
                c.u += (x + 0.5) / p.width;
                c.v += (y + 0.5) / p.height;
            }
        }
    if (c.count > 0) {
        c.u /= c.count;
        c.v /= c.count;
    }
    return c;
}

TEST_F(DebrisModule, ResizeKeepsThePieces) {
    void* resized = NewInstance(kSolid);
    void* kept = NewInstance(kSolid);
    void* plain = NewInstance(kNone);
    void* plainLarge = NewInstance(kNone, 2 * kWidth, 2 * kHeight);
    for (void* instance : {resized, kept, plain}) {
        Set(instance, "Edge_Smooth", 0.f);
        Set(instance, "Debris", 1.f);
        Dance(instance, 0, 12);
    }
    const double next = 12 * kFrameTime;
    ASSERT_TRUE(host->Resize(resized, 2 * kWidth, 2 * kHeight));
    Picture large = Frame(resized, Empty(2 * kWidth, 2 * kHeight), next);
    Picture small = Frame(kept, Empty(), next);
    Picture largeNone = Frame(plainLarge, Empty(2 * kWidth, 2 * kHeight), next);
    Picture smallNone = Frame(plain, Empty(), next);

    // Same aspect: the same pieces cover about four times the pixels, around the same place.
    Coverage l = PieceCoverage(large, largeNone), s = PieceCoverage(small, smallNone);
    ASSERT_GT(s.count, 10);
    EXPECT_GT(l.count, 2 * s.count);
    EXPECT_LT(l.count, 8 * s.count);
    EXPECT_NEAR(l.u, s.u, 0.03);
    EXPECT_NEAR(l.v, s.v, 0.03);
}

// Instances on one context share the capture target, which lives only within each frame
// call: interleaved with another instance, an instance draws exactly what it draws alone.
TEST_F(DebrisModule, TwoInstancesKeepTheirOwnPieces) {
    void* alone = NewInstance(kSparks);
    Picture solo = Dance(alone, 0, 12);

    void* first = NewInstance(kSparks);
    void* second = NewInstance(kSparks);
    Picture a, b;
    for (int n = 0; n < 12; ++n) {
        a = Dance(first, n, n + 1);
        b = Frame(second, hostkit::DancerFrame(kWidth, kHeight, 0.4 + n * kFrameTime),
                  n * kFrameTime);
    }
    EXPECT_LE(MaxDifference(a, solo), 1.5f / 255.f);
    EXPECT_GT(DifferingPixels(a, b), 20);
}

// Below full scale the debris render pass is the frame's only draw into the host's picture:
// without pieces it shows the reduced effect output as the blit would.
TEST_F(DebrisModule, ReducedRenderScaleIsUpsampledByTheDebrisDraw) {
    const float half = 3;
    void* sparks = NewInstance(kSparks);
    void* plain = NewInstance(kNone);
    Set(sparks, "Render_Scale", half);
    Set(plain, "Render_Scale", half);
    const hostkit::Image pose = hostkit::DancerFrame(kWidth, kHeight, 0.25);
    for (int n = 0; n < 3; ++n)
        EXPECT_LE(
            MaxDifference(Frame(sparks, pose, n * kFrameTime), Frame(plain, pose, n * kFrameTime)),
            1.5f / 255.f);

    Picture moving = Dance(sparks, 3, 15);
    Picture withoutPieces = Dance(plain, 3, 15);
    EXPECT_GT(DifferingPixels(moving, withoutPieces), 20);
}

} // namespace
