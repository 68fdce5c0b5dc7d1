// plugMain: turns the host's function codes into calls on the prototype or on an instance.
#include "sdk/FFGLEntry.h"
#include "sdk/FFGLPlugin.h"
#include "sdk/FFGLPluginInfo.h"
#include "sdk/GLLoader.h"

#include "platform/Platform.h"
#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/ForgetGLNames.h"
#include "sdk/ffglex/GLContextIdentity.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// Hosts with several output windows call from several threads, each with its own context:
// every process-wide record here has a lock of its own, never held across a GL call.

// Answers every parameter metadata query and supplies defaults to new instances. The lock
// covers its creation, its reading and its destruction.
std::mutex s_prototypeLock;
CFFGLPlugin* s_prototype = nullptr;
// An instance handed out by instantiation, with the GL context it was made on: its GL
// objects live there, so GL work for it happens only while that context is current. Held
// shared: a call keeps the instance for as long as it runs, so a deinstantiation on another
// thread takes it out of the list at once and the memory goes with the last call's hold.
struct LiveInstance {
    std::shared_ptr<CFFGLPlugin> plugin;
    ffglex::GLContextId context;
};

// The instances not yet deinstantiated, and those deinstantiated on another context whose GL
// objects wait for their own. An instance call is only followed through an ID found among the
// live ones: a stale or made-up ID fails without being dereferenced.
std::mutex s_registryLock;
std::vector<LiveInstance> s_liveInstances;
std::vector<LiveInstance> s_awaitingRelease;

bool findLive(void* id, LiveInstance* found) {
    if (!id)
        return false;
    std::lock_guard<std::mutex> guard(s_registryLock);
    auto it = std::find_if(s_liveInstances.begin(), s_liveInstances.end(),
                           [id](const LiveInstance& live) { return live.plugin.get() == id; });
    if (it == s_liveInstances.end())
        return false;
    *found = *it;
    return true;
}

// Takes the instance out of the live list; false when another call took it first.
bool removeLive(const CFFGLPlugin* plugin) {
    std::lock_guard<std::mutex> guard(s_registryLock);
    auto it =
        std::find_if(s_liveInstances.begin(), s_liveInstances.end(),
                     [plugin](const LiveInstance& live) { return live.plugin.get() == plugin; });
    if (it == s_liveInstances.end())
        return false;
    s_liveInstances.erase(it);
    return true;
}

// The instance's context is gone: its GL names are forgotten, never deleted on whatever
// context is current now, and its memory goes.
void dropOrphan(CFFGLPlugin& plugin) {
    const ffglex::ForgetGLNames forget;
    plugin.DeInitGL();
    ffglex::FFGLLog("plugMain: dropped an instance whose GL context is gone");
}

// Once no instance of the current context is left, live or waiting, the module keeps nothing
// there: the marker that a call may have made goes too.
void retireIfUnused() {
    const ffglex::GLContextId context = ffglex::KnownGLContextId();
    if (!context)
        return;
    {
        std::lock_guard<std::mutex> guard(s_registryLock);
        auto onContext = [context](const LiveInstance& i) { return i.context == context; };
        if (std::any_of(s_liveInstances.begin(), s_liveInstances.end(), onContext) ||
            std::any_of(s_awaitingRelease.begin(), s_awaitingRelease.end(), onContext))
            return;
    }
    ffglex::RetireCurrentGLContext();
}

// Releases, on the current context, the GL objects of the instances deinstantiated while
// another context was current; drops those whose context is known to be gone.
void releaseAwaiting() {
    if (!platform::currentGLContext())
        return;
    {
        std::lock_guard<std::mutex> guard(s_registryLock);
        if (s_awaitingRelease.empty())
            return;
    }
    const ffglex::GLContextId context = ffglex::CurrentGLContextId();
    std::vector<LiveInstance> due;
    std::vector<LiveInstance> orphaned;
    {
        std::lock_guard<std::mutex> guard(s_registryLock);
        std::vector<LiveInstance> waiting;
        for (LiveInstance& instance : s_awaitingRelease) {
            if (instance.context == context)
                due.push_back(std::move(instance));
            else if (ffglex::GLContextGone(instance.context))
                orphaned.push_back(std::move(instance));
            else
                waiting.push_back(std::move(instance));
        }
        s_awaitingRelease.swap(waiting);
    }
    for (LiveInstance& instance : due) {
        instance.plugin->DeInitGL();
        ffglex::FFGLLog("plugMain: released the GL objects of an instance deinstantiated on "
                        "another context");
    }
    for (LiveInstance& orphan : orphaned)
        dropOrphan(*orphan.plugin);
}

// Codes whose work needs the instance's own context current.
bool needsOwnContext(uint32_t code) {
    switch (code) {
    case FF_PROCESS_OPENGL:
    case FF_RESIZE:
    case FF_SET_PARAMETER:
    case FF_SET_PARAMETER_ELEMENT_VALUE:
        return true;
    default:
        return false;
    }
}

// A call that would reach GL through another context's objects is refused before it does.
// Without any context current, only the frame is refused: setting a value or the viewport
// draws nothing, and hosts set values from threads without a context.
bool wrongContext(uint32_t code, const LiveInstance& live) {
    if (!needsOwnContext(code))
        return false;
    const bool anyContext = platform::currentGLContext() != nullptr;
    if (!anyContext && code != FF_PROCESS_OPENGL)
        return false;
    if (anyContext && ffglex::CurrentGLContextId() == live.context)
        return false;
    ffglex::FFGLLog(("plugMain: call " + std::to_string(code) +
                     " refused: the instance belongs to another GL context")
                        .c_str());
    return true;
}

FFMixed result(uint32_t value) {
    return ffMixedFromUInt(value);
}

FFMixed pointerResult(const void* pointer) {
    return pointer ? ffMixedFromPointer(pointer) : result(FF_FAIL);
}

// Hosts read the answers to 5, 33, 35 and 44 as text straight away, some after checking only
// for null: where there is nothing to give they get a null pointer, never the failure value.
// The prototype's names, copied once into storage that lives as long as the module: another
// thread's deinitialise may delete the prototype while a host still reads a name it was given.
// The caller holds s_prototypeLock; the names are few and fixed, so the set stays small.
const char* lastingText(const char* text) {
    static std::set<std::string> texts;
    return text ? texts.insert(text).first->c_str() : nullptr;
}

FFMixed textResult(const char* text) {
    return ffMixedFromPointer(text);
}

// Copies at most the host's maxToWrite characters, without a terminator: the host zeroed its
// buffer and reads no further than it asked for.
FFResult copyString(const GetStringStruct& query, const char* text) {
    if (!query.buffer.address)
        return FF_FAIL;
    size_t length = std::min<size_t>(std::strlen(text), query.buffer.maxToWrite);
    std::memcpy(query.buffer.address, text, length);
    return FF_SUCCESS;
}

// Runs the query first: argument evaluation order would not guarantee it.
template <typename Query> FFMixed floatResult(Query query) {
    float value = 0.f;
    return query(&value) ? ffMixedFromFloat(value) : result(FF_FAIL);
}

// The caller holds s_prototypeLock.
bool ensurePrototype() {
    if (s_prototype)
        return true;
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Current();
    if (!info)
        return false;
    CFFGLPlugin* created = nullptr;
    if (info->CreateInstance(&created) != FF_SUCCESS || !created) {
        delete created;
        return false;
    }
    s_prototype = created;
    return true;
}

FFResult initialise() {
    {
        std::lock_guard<std::mutex> guard(s_prototypeLock);
        if (!ensurePrototype())
            return FF_FAIL;
    }
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Current();
    if (FPMAININITIALISE callback = info->GetInitialiseCallback())
        return callback();
    return FF_SUCCESS;
}

FFResult deinitialise() {
    {
        std::lock_guard<std::mutex> guard(s_prototypeLock);
        delete s_prototype;
        s_prototype = nullptr;
    }
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Current();
    if (info)
        if (FPMAINDEINITIALISE callback = info->GetDeinitialiseCallback())
            return callback();
    return FF_SUCCESS;
}

// One line saying why the call fails, and the failure.
FFMixed refused(const std::string& why) {
    ffglex::FFGLLog(("plugMain: " + why).c_str());
    return result(FF_FAIL);
}

FFMixed instantiateGL(const FFGLViewportStruct* viewport) {
    // Without the host's context nothing GL can be made, nor the loader tried.
    if (!viewport)
        return refused("instantiation refused: no viewport");
    if (!platform::currentGLContext())
        return refused("instantiation refused: no GL context is current");
    const ffglex::GLContextId context = ffglex::CurrentGLContextId();
    std::unique_ptr<CFFGLPlugin> instance;
    {
        std::lock_guard<std::mutex> guard(s_prototypeLock);
        if (!ensurePrototype())
            return refused("instantiation failed: no prototype instance");
        CFFGLPlugin* created = nullptr;
        if (CFFGLPluginInfo::Current()->CreateInstance(&created) != FF_SUCCESS || !created) {
            delete created;
            return refused("instantiation failed: the factory made no instance");
        }
        instance.reset(created);
        for (uint32_t i = 0; i < s_prototype->GetNumParams(); ++i) {
            float defaultValue = 0.f;
            s_prototype->GetParamDefault(i, &defaultValue);
            if (instance->SetFloatParameter(i, defaultValue) != FF_SUCCESS)
                return refused("instantiation failed: parameter " + std::to_string(i) +
                               " refused its default");
        }
    }
    if (!ffgl::LoadGLEntryPointsOnce())
        return result(FF_FAIL);
    // The shared hold and room for the new ID first, so that recording it cannot fail once GL
    // objects exist.
    std::shared_ptr<CFFGLPlugin> shared(std::move(instance));
    {
        std::lock_guard<std::mutex> guard(s_registryLock);
        s_liveInstances.reserve(s_liveInstances.size() + 1);
    }
    // A failed GL initialisation has already released what it made.
    if (shared->InitGL(viewport) != FF_SUCCESS)
        return result(FF_FAIL);
    std::lock_guard<std::mutex> guard(s_registryLock);
    s_liveInstances.push_back({shared, context});
    return pointerResult(shared.get());
}

uint32_t capability(uint32_t code) {
    switch (code) {
    case FF_CAP_SET_TIME:
        return FF_TRUE;
    case FF_CAP_MINIMUM_INPUT_FRAMES:
        return s_prototype->GetMinInputs();
    case FF_CAP_MAXIMUM_INPUT_FRAMES:
        return s_prototype->GetMaxInputs();
    default:
        return FF_FALSE;
    }
}

FFMixed thumbnail(GetThumbnailStruct* query) {
    if (!query)
        return result(FF_FAIL);
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Current();
    const PluginThumbnail* picture = info ? info->GetThumbnail() : nullptr;
    if (!picture) {
        query->width = query->height = 0;
        return result(FF_FAIL);
    }
    query->width = picture->width;
    query->height = picture->height;
    if (query->rgbaPixelBuffer)
        std::memcpy(query->rgbaPixelBuffer, picture->rgba,
                    static_cast<size_t>(picture->width) * picture->height * 4);
    return result(FF_SUCCESS);
}

// Codes answered from the prototype's metadata, built on demand: hosts ask before any
// initialise.
FFMixed metadataCall(uint32_t code, FFMixed input) {
    std::lock_guard<std::mutex> guard(s_prototypeLock);
    if (!ensurePrototype())
        return code == FF_GET_PARAMETER_NAME || code == FF_GET_PARAMETER_ELEMENT_NAME
                   ? textResult(nullptr)
                   : result(FF_FAIL);
    const CFFGLPlugin& proto = *s_prototype;
    uint32_t index = input.UIntValue;
    const bool inRange = index < proto.GetNumParams();
    switch (code) {
    case FF_GET_NUM_PARAMETERS:
        return result(proto.GetNumParams());
    case FF_GET_PARAMETER_NAME:
        return textResult(lastingText(proto.GetParamName(index)));
    case FF_GET_PARAMETER_DEFAULT:
        return floatResult([&](float* value) { return proto.GetParamDefault(index, value); });
    case FF_GET_PARAMETER_TYPE: {
        uint32_t type = 0;
        return result(proto.GetParamType(index, &type) ? type : FF_FAIL);
    }
    case FF_GET_PLUGIN_CAPS:
        return result(capability(index));
    case FF_GET_NUM_PARAMETER_ELEMENTS: {
        uint32_t count = 0;
        return result(proto.GetNumParamElements(index, &count) ? count : FF_FAIL);
    }
    case FF_GET_PARAMETER_ELEMENT_NAME: {
        auto* query = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
        return textResult(lastingText(
            query ? proto.GetParamElementName(query->ParameterNumber, query->ElementNumber)
                  : nullptr));
    }
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
        auto* query = static_cast<const GetParameterElementValueStruct*>(input.PointerValue);
        if (!query)
            return result(FF_FAIL);
        return floatResult([&](float* value) {
            return proto.GetParamElementValue(query->ParameterNumber, query->ElementNumber, value);
        });
    }
    case FF_GET_RANGE: {
        auto* query = static_cast<GetRangeStruct*>(input.PointerValue);
        if (!query)
            return result(FF_FAIL);
        return result(proto.GetParamRange(query->parameterNumber, &query->range) ? FF_SUCCESS
                                                                                 : FF_FAIL);
    }
    // No parameter has a special usage or is hidden; none takes files or has separators.
    case FF_GET_PARAMETER_USAGE:
        return result(inRange ? FF_USAGE_STANDARD : FF_FAIL);
    case FF_GET_PARAMETER_VISIBILITY:
        return result(inRange ? FF_VISIBLE : FF_FAIL);
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
    case FF_GET_NUM_ELEMENT_SEPARATORS:
        return result(0);
    // No parameter belongs to a group: nothing is written.
    case FF_GET_PARAMETER_GROUP: {
        auto* query = static_cast<const GetStringStruct*>(input.PointerValue);
        return result(query && query->buffer.maxToWrite > 0 ? FF_SUCCESS : FF_FAIL);
    }
    default:
        return result(FF_FAIL);
    }
}

// Codes that act on the instance the host passes.
FFMixed instanceCall(uint32_t code, FFMixed input, void* instanceID) {
    LiveInstance live{};
    if (!findLive(instanceID, &live)) {
        // A frame or a resize for an instance the module does not know says so; other calls
        // fail quietly, as hosts probe them.
        if (code == FF_PROCESS_OPENGL || code == FF_RESIZE)
            return refused("call " + std::to_string(code) + " refused: no such instance");
        return result(FF_FAIL);
    }
    if (wrongContext(code, live))
        return result(FF_FAIL);
    CFFGLPlugin* instance = live.plugin.get();
    switch (code) {
    case FF_GET_PARAMETER_DISPLAY: {
        // Copied to the calling thread's own storage: the host reads the text after the call,
        // when another thread may have destroyed the instance.
        thread_local char text[17];
        const char* display = instance->GetParameterDisplay(input.UIntValue);
        if (!display)
            return result(FF_FAIL);
        std::strncpy(text, display, sizeof text - 1);
        return pointerResult(text);
    }
    case FF_GET_PARAMETER_DISPLAY_NAME: {
        auto* query = static_cast<const GetStringStruct*>(input.PointerValue);
        if (!query || query->buffer.maxToWrite == 0)
            return result(FF_FAIL);
        // A parameter the instance does not have has no name to write.
        const char* name = instance->GetParamDisplayName(query->parameterNumber);
        return result(name ? copyString(*query, name) : FF_SUCCESS);
    }
    case FF_GET_PARAMETER_EVENTS: {
        auto* events = static_cast<GetParamEventsStruct*>(input.PointerValue);
        if (!events)
            return result(FF_FAIL);
        // Parameters change only when the host sets them: there is never an event to report.
        events->numEvents = 0;
        return result(FF_SUCCESS);
    }
    case FF_CONNECT:
    case FF_DISCONNECT:
        return result(FF_SUCCESS);
    case FF_SET_PARAMETER: {
        auto* record = static_cast<const SetParameterStruct*>(input.PointerValue);
        if (!record)
            return result(FF_FAIL);
        return result(instance->SetFloatParameter(record->ParameterNumber,
                                                  ffFloatFromMixed(record->NewParameterValue)));
    }
    case FF_GET_PARAMETER:
        return floatResult(
            [&](float* value) { return instance->GetFloatParameter(input.UIntValue, value); });
    case FF_GET_IN_PARAMETER_STATUS:
        return result(instance->GetInputStatus(input.UIntValue));
    case FF_PROCESS_OPENGL: {
        auto* frame = static_cast<ProcessOpenGLStruct*>(input.PointerValue);
        if (!frame)
            return refused("frame refused: no frame record");
        return result(instance->ProcessOpenGL(frame));
    }
    case FF_DEINSTANTIATE_GL: {
        if (!removeLive(instance))
            return result(FF_FAIL);
        // Calls still running on other threads hold the instance; its memory goes with the
        // last of them.
        const ffglex::GLContextId current = ffglex::CurrentGLContextId();
        if (current == live.context) {
            return result(instance->DeInitGL());
        }
        if (ffglex::GLContextGone(live.context)) {
            dropOrphan(*instance);
            return result(FF_SUCCESS);
        }
        // On another context its GL names would mean that context's objects: they wait for
        // the next call on their own.
        {
            std::lock_guard<std::mutex> guard(s_registryLock);
            s_awaitingRelease.push_back(live);
        }
        ffglex::FFGLLog("plugMain: instance deinstantiated on another GL context; its GL "
                        "objects are released at the next call on their own");
        return result(FF_SUCCESS);
    }
    case FF_SET_TIME: {
        auto* seconds = static_cast<const double*>(input.PointerValue);
        if (!seconds)
            return result(FF_FAIL);
        instance->SetTime(*seconds);
        return result(FF_SUCCESS);
    }
    case FF_RESIZE: {
        auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
        if (!viewport)
            return refused("resize refused: no viewport");
        instance->Resize(*viewport);
        return result(FF_SUCCESS);
    }
    case FF_SET_PARAMETER_ELEMENT_VALUE: {
        auto* record = static_cast<const SetParameterElementValueStruct*>(input.PointerValue);
        if (!record)
            return result(FF_FAIL);
        return result(instance->SetParamElementValue(record->ParameterNumber, record->ElementNumber,
                                                     ffFloatFromMixed(record->NewParameterValue))
                          ? FF_SUCCESS
                          : FF_FAIL);
    }
    case FF_SET_BEATINFO: {
        auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
        if (!beat)
            return result(FF_FAIL);
        instance->SetBeatInfo(beat->bpm, beat->barPhase);
        return result(FF_SUCCESS);
    }
    case FF_SET_HOSTINFO: {
        auto* info = static_cast<const SetHostinfoStruct*>(input.PointerValue);
        if (!info)
            return result(FF_FAIL);
        instance->SetHostInfo(info->name, info->version);
        return result(FF_SUCCESS);
    }
    case FF_SET_SAMPLERATE:
        instance->SetSampleRate(input.UIntValue);
        return result(FF_SUCCESS);
    default:
        return result(FF_FAIL);
    }
}

FFMixed answer(uint32_t code, FFMixed input, void* instanceID) {
    switch (code) {
    case FF_GET_INFO:
    case FF_GET_EXTENDED_INFO: {
        const CFFGLPluginInfo* info = CFFGLPluginInfo::Current();
        if (!info)
            return result(FF_FAIL);
        return code == FF_GET_INFO ? pointerResult(info->GetPluginInfo())
                                   : pointerResult(info->GetPluginExtendedInfo());
    }
    case FF_INITIALISE_V2:
        return result(initialise());
    case FF_DEINITIALISE:
        return result(deinitialise());
    case FF_GET_NUM_PARAMETERS:
    case FF_GET_PARAMETER_NAME:
    case FF_GET_PARAMETER_DEFAULT:
    case FF_GET_PARAMETER_TYPE:
    case FF_GET_PLUGIN_CAPS:
    case FF_GET_NUM_PARAMETER_ELEMENTS:
    case FF_GET_PARAMETER_USAGE:
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE:
    case FF_GET_RANGE:
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
    case FF_GET_PARAMETER_VISIBILITY:
    case FF_GET_NUM_ELEMENT_SEPARATORS:
    case FF_GET_PARAMETER_GROUP:
        return metadataCall(code, input);
    // The plugin has no short name, no file parameters and no element separators.
    case FF_GET_PLUGIN_SHORT_NAME:
    case FF_GET_FILE_PARAMETER_EXTENSION:
        return textResult(nullptr);
    case FF_GET_SEPARATOR_ELEMENT_INDEX:
        return result(0xFFFFFFFFu);
    case FF_GET_THUMBNAIL:
        return thumbnail(static_cast<GetThumbnailStruct*>(input.PointerValue));
    case FF_INSTANTIATE_GL:
        return instantiateGL(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    default:
        return instanceCall(code, input, instanceID);
    }
}

FFMixed dispatch(uint32_t code, FFMixed input, void* instanceID) {
    switch (code) {
    case FF_PROCESS_OPENGL:
    case FF_INSTANTIATE_GL:
    case FF_DEINSTANTIATE_GL:
    case FF_RESIZE:
        releaseAwaiting();
        break;
    default:
        break;
    }
    const FFMixed answered = answer(code, input, instanceID);
    // These are the calls that may have given the current context a marker.
    switch (code) {
    case FF_PROCESS_OPENGL:
    case FF_INSTANTIATE_GL:
    case FF_DEINSTANTIATE_GL:
    case FF_RESIZE:
    case FF_SET_PARAMETER:
    case FF_SET_PARAMETER_ELEMENT_VALUE:
        retireIfUnused();
        break;
    default:
        break;
    }
    return answered;
}

} // namespace

extern "C" {

FF_EXPORT FFMixed FF_CALL plugMain(uint32_t functionCode, FFMixed inputValue, void* instanceID) {
    // Nothing may unwind into the host.
    try {
        return dispatch(functionCode, inputValue, instanceID);
    } catch (...) {
        return result(FF_FAIL);
    }
}

FF_EXPORT void FF_CALL SetLogCallback(FFLogCallback logCallback) {
    ffglex::SetHostLogCallback(logCallback);
}
}
