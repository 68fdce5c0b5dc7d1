#include "Bench.h"

#include "BenchReport.h"
#include "ModuleSession.h"
#include "RenderJob.h"
#include "SyntheticDancer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <unistd.h>
#endif

namespace zyth_render {

namespace {
// Enough for the first-draw shader work and the module's temporal warm-up to pass.
const int kWarmUpFrames = 10;
// The module writes its pass times every this many frames it renders.
const int kPassReportFrames = 30;
const double kFps = 60, kBpm = 120;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The module counts frames from its load, so ending at a multiple of the report period at
// least one period after the warm-up makes its last line a mean of warmed-up frames only.
int pluginFrames(int timed) {
    const int firstClean =
        (kWarmUpFrames + kPassReportFrames + kPassReportFrames - 1) / kPassReportFrames;
    return std::max(kWarmUpFrames + timed, firstClean * kPassReportFrames);
}

void enablePassTimes() {
#if defined(_WIN32)
    _putenv_s("FX_PASS_TIMES", "1");
#else
    setenv("FX_PASS_TIMES", "1", 1);
#endif
}

// Standard error goes to a temporary file from Start() until Finish() or destruction, so the
// module's pass-time lines are read back rather than shown.
class StderrCapture {
public:
    StderrCapture() = default;
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    ~StderrCapture() { Finish(); }

    bool Start(std::string* error) {
        file = std::tmpfile();
        std::fflush(stderr);
        saved = file ? dup(2) : -1;
        if (saved < 0 || dup2(fileno(file), 2) < 0) {
            Finish();
            *error = "cannot capture standard error in a temporary file";
            return false;
        }
        return true;
    }

    std::string Finish() {
        std::string text;
        if (saved >= 0) {
            std::fflush(stderr);
            dup2(saved, 2);
            close(saved);
            saved = -1;
        }
        if (file) {
            std::rewind(file);
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                text.append(buffer, n);
            std::fclose(file);
            file = nullptr;
        }
        return text;
    }

private:
    std::FILE* file = nullptr;
    int saved = -1;
};

const char kCopyVertex[] = R"(#version 410 core
out vec2 uv;
void main() {
    // One triangle over the whole target: uv corners (0, 0), (2, 0), (0, 2).
    uv = vec2(gl_VertexID == 1 ? 2.0 : 0.0, gl_VertexID == 2 ? 2.0 : 0.0);
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char kCopyFragment[] = R"(#version 410 core
uniform sampler2D src;
uniform vec2 maxUV;
in vec2 uv;
out vec4 colour;
void main() {
    colour = texture(src, uv * maxUV);
}
)";

// The cheapest full-frame pass a host can draw: one read of the input per output pixel.
class CopyPass {
public:
    CopyPass() = default;
    CopyPass(const CopyPass&) = delete;
    CopyPass& operator=(const CopyPass&) = delete;
    ~CopyPass() {
        if (program)
            glDeleteProgram(program);
        if (vertexArray)
            glDeleteVertexArrays(1, &vertexArray);
    }

    bool Build(std::string* error) {
        GLuint vertex = compile(GL_VERTEX_SHADER, kCopyVertex, error);
        GLuint fragment = vertex ? compile(GL_FRAGMENT_SHADER, kCopyFragment, error) : 0;
        if (vertex && fragment) {
            program = glCreateProgram();
            glAttachShader(program, vertex);
            glAttachShader(program, fragment);
            glLinkProgram(program);
        }
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = GL_FALSE;
        if (program)
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            if (program)
                *error = "the host's copy program does not link: " + log(program, false);
            return false;
        }
        maxUVLocation = glGetUniformLocation(program, "maxUV");
        glGenVertexArrays(1, &vertexArray);
        return true;
    }

    void Draw(const hostkit::HostTexture& input, const hostkit::HostFramebuffer& target) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, target.width, target.height);
        glUseProgram(program);
        glUniform2f(maxUVLocation, static_cast<float>(input.width) / input.textureWidth,
                    static_cast<float>(input.height) / input.textureHeight);
        glBindVertexArray(vertexArray);
        glBindTexture(GL_TEXTURE_2D, input.handle);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Back to the state a host keeps between plugin calls.
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

private:
    static std::string log(GLuint object, bool shader) {
        char text[1024] = "";
        if (shader)
            glGetShaderInfoLog(object, sizeof text, nullptr, text);
        else
            glGetProgramInfoLog(object, sizeof text, nullptr, text);
        return text;
    }

    static GLuint compile(GLenum type, const char* source, std::string* error) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled)
            return shader;
        *error = "the host's copy shader does not compile: " + log(shader, true);
        glDeleteShader(shader);
        return 0;
    }

    GLuint program = 0;
    GLuint vertexArray = 0;
    GLint maxUVLocation = -1;
};
} // namespace

int RunBench(const BenchRequest& request) {
    std::string error;
    hostkit::Image picture;
    if (ExitStatus status = ReadInput(request.input, &picture, &error))
        return Fail(status, error);
    const bool synthetic = request.input == kSyntheticDancer;
    const FrameSize size = request.size;

    hostkit::UseHostDrivenClock();
    // Read by the module once, when it loads.
    enablePassTimes();
    ModuleSession session;
    if (!session.Start(request.modulePath, size, &error))
        return Fail(kExitFailed, error);
    BenchResult result;
    if (ExitStatus status =
            ApplyAssignments(session, request.assignments, &result.settings, &error))
        return Fail(status, error);
    hostkit::Host& host = session.Host();
    void* instance = session.Instance();

    if (synthetic)
        picture = hostkit::DancerFrame(size.width, size.height, 0.0);
    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
    if (!input.Create(picture) || !target.Create(size.width, size.height))
        return Fail(kExitFailed, "cannot create the " + FormatFrameSize(size) + " textures");
    CopyPass copy;
    if (!copy.Build(&error))
        return Fail(kExitFailed, error);

    std::vector<double> pluginTimes;
    int failedFrame = -1;
    StderrCapture capture;
    for (int i = 0, frames = pluginFrames(request.frames); i < frames && failedFrame < 0; ++i) {
        const double t = i / kFps;
        if (synthetic && i > 0)
            input.Upload(hostkit::DancerFrame(size.width, size.height, t));
        // The upload is the host's work, not the plugin's.
        glFinish();
        if (i == kWarmUpFrames && !capture.Start(&error))
            return Fail(kExitFailed, error);
        bool ok = session.SetClock(t, kBpm);
        Clock::time_point start = Clock::now();
        ok = ok && host.Process(instance, &input, target);
        glFinish();
        const double ms = millisecondsSince(start);
        if (!ok)
            failedFrame = i;
        else if (i >= kWarmUpFrames && i < kWarmUpFrames + request.frames)
            pluginTimes.push_back(ms);
    }
    CapturedErrors captured = SplitCapturedErrors(capture.Finish());
    std::cerr << captured.other;
    if (failedFrame >= 0)
        return Fail(kExitFailed, "the module failed frame " + std::to_string(failedFrame));
    std::string violations = session.ViolationReport();
    if (!violations.empty())
        return Fail(kExitFailed, violations);

    std::vector<double> copyTimes;
    for (int i = 0; i < kWarmUpFrames + request.frames; ++i) {
        Clock::time_point start = Clock::now();
        copy.Draw(input, target);
        glFinish();
        const double ms = millisecondsSince(start);
        if (i >= kWarmUpFrames)
            copyTimes.push_back(ms);
    }

    const GLubyte* renderer = glGetString(GL_RENDERER);
    result.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "unknown";

    session.Close();
    violations = session.ViolationReport();
    if (!violations.empty())
        return Fail(kExitFailed, violations);

    result.modulePath = request.modulePath;
    result.input = request.input;
    result.size = size;
    result.frames = request.frames;
    result.warmUpFrames = kWarmUpFrames;
    result.pluginMs = Median(pluginTimes);
    result.copyMs = Median(copyTimes);
    result.passes = captured.passes;
    result.drawn = captured.drawn;
    result.passFrames = kPassReportFrames;
    std::cout << FormatBench(result);
    return kExitOk;
}

} // namespace zyth_render
