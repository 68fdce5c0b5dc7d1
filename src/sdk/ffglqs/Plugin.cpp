#include "sdk/ffglqs/Plugin.h"

#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/FFGLTextureCheck.h"
#include "sdk/ffglex/ForgetGLNames.h"
#include "sdk/ffglex/GLStateBackup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace ffglqs {

namespace {
const char kVertexShader[] = R"GLSL(#version 410 core
uniform vec2 maxUV;
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 i_uv;
void main()
{
    gl_Position = vPosition;
    i_uv = vUV * maxUV;
}
)GLSL";

// Each line is stored preceded by a newline and two tabs.
const char kFragmentHeader[] = "\n\t\t#version 410 core"
                               "\n\t\tout vec4 fragColor;"
                               "\n\t\tuniform vec2 resolution;"
                               "\n\t\tuniform float time;"
                               "\n\t\tuniform float deltaTime;"
                               "\n\t\tuniform int frame;"
                               "\n\t\tuniform float bpm;"
                               "\n\t\tuniform float phase;"
                               "\n\t\tin vec2 i_uv;"
                               "\n\t\tuniform sampler2D inputTexture;";
} // namespace

Plugin::Plugin() = default;

const char* Plugin::StandardVertexShader() {
    return kVertexShader;
}
void Plugin::AddParam(std::shared_ptr<ParamRange> param) {
    uint32_t index = GetNumParams();
    SetParamInfo(index, param->GetName().c_str(), param->GetType(), param->GetDefault());
    RangeStruct range = param->GetRange();
    SetParamRange(index, range.min, range.max);
    if (auto* option = dynamic_cast<ParamOption*>(param.get())) {
        const auto& options = option->GetOptions();
        for (uint32_t i = 0; i < options.size(); ++i)
            SetParamElementInfo(index, i, options[i].c_str(), static_cast<float>(i));
    }
    params.push_back(std::move(param));
}

const ParamRange* Plugin::FindParam(const std::string& name) const {
    for (const auto& param : params)
        if (param->GetName() == name)
            return param.get();
    return nullptr;
}

std::optional<float> Plugin::FrameValue(const std::string& name) const {
    return frameValues.Value(name);
}

void Plugin::ReadFrameValues() {
    frameValues.Read(params);
}

StandardUniforms Plugin::FrameStandardUniforms() const {
    StandardUniforms standard;
    standard.time = clock.time;
    standard.deltaTime = clock.deltaTime;
    standard.frame = static_cast<int>(clock.frame);
    standard.width = static_cast<float>(currentViewport.width);
    standard.height = static_cast<float>(currentViewport.height);
    standard.bpm = bpm;
    standard.phase = barPhase;
    return standard;
}

ffglex::ShaderSource Plugin::BuildFragmentSource(const ffglex::ShaderSource& body) const {
    std::string header = kFragmentHeader;
    header += '\n';
    for (const auto& param : params)
        header += "uniform float " + param->GetName() + ";\n";
    return header + body;
}

FFResult Plugin::InitGL(const FFGLViewportStruct* viewport) {
    const ffglex::GLStateBackup hostState;
    // Init may size what it builds by the host's viewport.
    currentViewport = *viewport;
    drawnSinceInitGL = false;
    if (!shader.Compile({kVertexShader,
                         {},
                         BuildFragmentSource(fragmentShaderCode),
                         {},
                         "Effect",
                         shaderTable})) {
        DeInitGL();
        return FF_FAIL;
    }
    if (!quad.Initialise()) {
        ffglex::FFGLLog("Instantiation failed: the screen quad could not be made");
        DeInitGL();
        return FF_FAIL;
    }
    ReadFrameValues();
    if (Init() != FF_SUCCESS) {
        DeInitGL();
        return FF_FAIL;
    }
    return FF_SUCCESS;
}

FFResult Plugin::DeInitGL() {
    // Forgetting the names of a context that is gone makes no GL call: no state to keep.
    std::optional<ffglex::GLStateBackup> hostState;
    if (!ffglex::ForgetGLNames::Active())
        hostState.emplace();
    shader.FreeGLResources();
    quad.Release();
    Clean();
    return FF_SUCCESS;
}

bool Plugin::InputsAreLiveTextures(const ProcessOpenGLStruct& frame) const {
    if (!frame.inputTextures)
        return true;
    uint32_t count = std::min(frame.numInputTextures, GetMaxInputs());
    for (uint32_t i = 0; i < count; ++i)
        if (frame.inputTextures[i] && !ffglex::IsLive2DTexture(frame.inputTextures[i]->Handle))
            return false;
    return true;
}

FFResult Plugin::ProcessOpenGL(ProcessOpenGLStruct* frame) {
    const ffglex::GLStateBackup hostState;
    // Before anything changes: a handle that names no 2D texture fails the frame like a
    // missing input, instead of leaving GL errors behind.
    if (frame && !InputsAreLiveTextures(*frame)) {
        ffglex::FFGLLog("Frame failed: an input names no live 2D texture");
        return FF_FAIL;
    }
    clock.Advance(ProcessClockSource(), hostTime);
    ReadFrameValues();
    if (!shader.IsReady()) {
        ffglex::FFGLLog("Frame failed: the effect program is not built");
        return FF_FAIL;
    }
    const FFResult drawn = Render(frame);
    // One of the programs the GL initialisation left for later, after the frame has drawn; not
    // after the first frame, which draws every program for the first time and creates every
    // target.
    if (drawnSinceInitGL)
        ffglex::ProgramCache::StartNext(ffglex::CurrentGLContextId());
    drawnSinceInitGL = true;
    return drawn;
}

void Plugin::SendDefaultUniforms(ffglex::FFGLShader& program) {
    SendStandardUniforms(program, FrameStandardUniforms());
}

void Plugin::SendParams(ffglex::FFGLShader& program) {
    SendParamUniforms(program, frameValues);
}

FFResult Plugin::SetFloatParameter(uint32_t index, float value) {
    // A value that is not a number is refused: the parameter keeps the one it had, and nothing
    // non-finite reaches a uniform or the state the passes keep between frames.
    if (index >= params.size() || !std::isfinite(value))
        return FF_FAIL;
    params[index]->SetValue(value);
    return FF_SUCCESS;
}

bool Plugin::GetFloatParameter(uint32_t index, float* value) const {
    if (index >= params.size())
        return false;
    *value = params[index]->GetValue();
    return true;
}

const char* Plugin::GetParameterDisplay(uint32_t index) {
    if (index >= params.size())
        return nullptr;
    // "%f" of a large float runs to 47 characters; the host is shown the first 16.
    char full[64] = {};
    std::snprintf(full, sizeof full, "%f", static_cast<double>(params[index]->GetValue()));
    std::memcpy(displayText, full, sizeof displayText - 1);
    displayText[sizeof displayText - 1] = '\0';
    return displayText;
}

} // namespace ffglqs
