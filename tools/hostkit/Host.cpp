/*
 * Turns each host action into one or more numbered plugMain calls and the answers back into C++
 * values. All of them meet in the mixed-value Call, which runs the observers around the plugin and
 * files their findings in violations under the name of the call. The other methods build their
 * argument records on the stack, so a record lives only until its call returns. A call that the
 * plugin refuses comes back as false, null or an empty string or list, whichever the return type
 * allows.
 */
#include "Host.h"

#include "RestoreBindings.h"

#include <cstring>

namespace hostkit {

namespace {
bool succeeded(FFMixed mixed) {
    return mixed.UIntValue == FF_SUCCESS;
}
// The failure code is tested before the pointer is read, because both share the same storage in
// the mixed value. A null pointer passes through, so callers test for null in either case.
const char* text(FFMixed mixed) {
    if (mixed.UIntValue == FF_FAIL)
        return nullptr;
    return static_cast<const char*>(mixed.PointerValue);
}
} // namespace

// Findings pile up in violations across calls until ClearViolations. With observers A and B the
// order is A before, B before, plugin, B after, A after, so GL changes that B makes and leaves
// behind also fall inside A's comparison.
FFMixed Host::Call(uint32_t code, FFMixed input, void* instance, const char* what) {
    const CallRecord call{code, instance, what};
    for (CallObserver* observer : observers)
        observer->Before(call);
    FFMixed answer = module.plugMain(code, input, instance);
    std::vector<std::string> problems;
    // Nested: the first to look before the call looks last after it.
    for (auto observer = observers.rbegin(); observer != observers.rend(); ++observer)
        (*observer)->After(call, &problems);
    for (const std::string& problem : problems)
        violations.push_back(std::string(what) + ": " + problem);
    return answer;
}

// A literal argument must be written 0u: a plain 0 converts equally well to the pointer overload,
// and the call would be ambiguous.
FFMixed Host::Call(uint32_t code, uint32_t input, void* instance, const char* what) {
    return Call(code, ffMixedFromUInt(input), instance, what);
}

// The const binds only this side. For range and string queries the plugin writes its answer into
// the record, so the record must be a live, writable object.
FFMixed Host::Call(uint32_t code, const void* input, void* instance, const char* what) {
    return Call(code, ffMixedFromPointer(input), instance, what);
}

// The result is the plugin's own pointer, not a copy.
const PluginInfoStruct* Host::Info() {
    FFMixed answer = Call(FF_GET_INFO, 0u, nullptr, "get info");
    return answer.UIntValue == FF_FAIL ? nullptr
                                       : static_cast<const PluginInfoStruct*>(answer.PointerValue);
}

const PluginExtendedInfoStruct* Host::ExtendedInfo() {
    FFMixed answer = Call(FF_GET_EXTENDED_INFO, 0u, nullptr, "get extended info");
    return answer.UIntValue == FF_FAIL
               ? nullptr
               : static_cast<const PluginExtendedInfoStruct*>(answer.PointerValue);
}

bool Host::Initialise() {
    return succeeded(Call(FF_INITIALISE_V2, 0u, nullptr, "initialise"));
}

// Uses the same code as Initialise; the instance and the viewport record are what set the two
// requests apart.
bool Host::InitialiseInstance(void* instance, int width, int height) {
    FFGLViewportStruct viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    return succeeded(Call(FF_INITIALISE_V2, &viewport, instance, "initialise on the instance"));
}

bool Host::Deinitialise() {
    return succeeded(Call(FF_DEINITIALISE, 0u, nullptr, "deinitialise"));
}

// Each question is a call of its own with the observers around it. An option with 3 elements,
// asked with an instance, costs 12 calls: name, display name, type, default, range, element count,
// then two for each element.
std::vector<ParamInfo> Host::Parameters(void* instance) {
    std::vector<ParamInfo> params;
    uint32_t count = Call(FF_GET_NUM_PARAMETERS, 0u, nullptr, "parameter count").UIntValue;
    // Without this test the failure code would be taken as the number of parameters to loop over.
    if (count == FF_FAIL)
        return params;
    for (uint32_t i = 0; i < count; ++i) {
        ParamInfo p;
        p.index = i;
        if (const char* name = text(Call(FF_GET_PARAMETER_NAME, i, nullptr, "parameter name")))
            p.name = name;
        // Without an instance the display name is not asked for and the plain name stands in, as
        // it also does when the plugin gives none.
        p.displayName = instance ? DisplayName(instance, i) : std::string();
        if (p.displayName.empty())
            p.displayName = p.name;
        p.type = Call(FF_GET_PARAMETER_TYPE, i, nullptr, "parameter type").UIntValue;
        p.defaultValue =
            ffFloatFromMixed(Call(FF_GET_PARAMETER_DEFAULT, i, nullptr, "parameter default"));
        // The plugin fills in this record. If it refuses, min and max both keep the 0 that
        // ParamInfo starts with.
        GetRangeStruct range{i, {0.f, 0.f}};
        if (succeeded(Call(FF_GET_RANGE, &range, nullptr, "get range"))) {
            p.min = range.range.min;
            p.max = range.range.max;
        }
        if (p.type == FF_TYPE_OPTION) {
            uint32_t elements =
                Call(FF_GET_NUM_PARAMETER_ELEMENTS, i, nullptr, "element count").UIntValue;
            for (uint32_t e = 0; elements != FF_FAIL && e < elements; ++e) {
                GetParameterElementNameStruct query{i, e};
                const char* name =
                    text(Call(FF_GET_PARAMETER_ELEMENT_NAME, &query, nullptr, "element name"));
                // A missing name is stored as an empty string rather than skipped, so options[e]
                // and elementValues[e] always describe the same element.
                p.options.push_back(name ? name : "");
                p.elementValues.push_back(ffFloatFromMixed(
                    Call(FF_GET_PARAMETER_ELEMENT_VALUE, &query, nullptr, "element value")));
            }
        }
        params.push_back(p);
    }
    return params;
}

namespace {
// Reads a code 50 or 51 answer into a zeroed buffer, as hosts do; empty when the call fails.
std::string StringQuery(Host& host, uint32_t code, uint32_t index, void* instance,
                        const char* what) {
    char buffer[256] = {};
    // The plugin is told it has 255 of the 256 bytes. The last one stays zero, so text that fills
    // the whole allowance without a terminator still ends inside the buffer.
    GetStringStruct query{index, {buffer, sizeof buffer - 1}};
    if (!succeeded(host.Call(code, &query, instance, what)))
        return std::string();
    return buffer;
}
} // namespace

// Asked of an instance, whereas ParameterGroup asks the module with no instance.
std::string Host::DisplayName(void* instance, uint32_t index) {
    return StringQuery(*this, FF_GET_PARAMETER_DISPLAY_NAME, index, instance, "display name");
}

std::string Host::ParameterGroup(uint32_t index) {
    return StringQuery(*this, FF_GET_PARAMETER_GROUP, index, nullptr, "parameter group");
}

// The first match in list order wins, so an earlier parameter's display name beats a later
// parameter's name.
int Host::FindParameter(const std::vector<ParamInfo>& params, const std::string& name) const {
    for (const ParamInfo& p : params)
        if (p.name == name || p.displayName == name)
            return static_cast<int>(p.index);
    return -1;
}

void* Host::Instantiate(int width, int height) {
    FFGLViewportStruct viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    FFMixed answer = Call(FF_INSTANTIATE_GL, &viewport, nullptr, "instantiate GL");
    return answer.UIntValue == FF_FAIL ? nullptr : answer.PointerValue;
}

bool Host::Deinstantiate(void* instance) {
    return succeeded(Call(FF_DEINSTANTIATE_GL, 0u, instance, "deinstantiate GL"));
}

// The time goes by address so that the plugin receives the full double.
bool Host::SetTime(void* instance, double seconds) {
    return succeeded(Call(FF_SET_TIME, &seconds, instance, "set time"));
}

bool Host::SetBeatInfo(void* instance, float bpm, float barPhase) {
    SetBeatinfoStruct beat{bpm, barPhase};
    return succeeded(Call(FF_SET_BEATINFO, &beat, instance, "set beat info"));
}

bool Host::Resize(void* instance, int width, int height) {
    FFGLViewportStruct viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    return succeeded(Call(FF_RESIZE, &viewport, instance, "resize"));
}

// The value travels as the bits of a float: 0.5 arrives as 0.5, where a plain integer conversion
// would make it 0.
bool Host::SetParameter(void* instance, uint32_t index, float value) {
    SetParameterStruct record{index, ffMixedFromFloat(value)};
    return succeeded(Call(FF_SET_PARAMETER, &record, instance, "set parameter"));
}

float Host::GetParameter(void* instance, uint32_t index) {
    return ffFloatFromMixed(Call(FF_GET_PARAMETER, index, instance, "get parameter"));
}

// The text is copied before any further call is made. A refused call and an empty text both give
// an empty string.
std::string Host::ParameterDisplay(void* instance, uint32_t index) {
    const char* display = text(Call(FF_GET_PARAMETER_DISPLAY, index, instance, "display text"));
    return display ? display : "";
}

bool Host::Process(void* instance, const HostTexture* input, const HostFramebuffer& target) {
    // Both guards are made before anything is bound and run their restore on return, after the
    // observers have finished comparing.
    const RestoreFramebuffers framebuffers;
    const RestoreViewport viewport;
    // Bound before Call, so the observers' first look already finds the target in place as the
    // host's state.
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    // Plain glViewport would set every indexed viewport, not just the first.
    glViewportIndexedf(0, 0.f, 0.f, static_cast<GLfloat>(target.width),
                       static_cast<GLfloat>(target.height));
    FFGLTextureStruct texture{};
    FFGLTextureStruct* textures[1] = {&texture};
    ProcessOpenGLStruct frame{0, textures, target.fbo};
    if (input) {
        // Width and Height are the picture, the hardware sizes the texture that holds it. A
        // 640x360 picture in a 1920x1080 texture covers a third of each axis, so the plugin must
        // sample only up to 0.333.
        texture.Width = static_cast<uint32_t>(input->width);
        texture.Height = static_cast<uint32_t>(input->height);
        texture.HardwareWidth = static_cast<uint32_t>(input->textureWidth);
        texture.HardwareHeight = static_cast<uint32_t>(input->textureHeight);
        texture.Handle = input->handle;
        frame.numInputTextures = 1;
    }
    return succeeded(Call(FF_PROCESS_OPENGL, &frame, instance, "process"));
}

} // namespace hostkit
