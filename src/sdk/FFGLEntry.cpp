// plugMain: turns the host's function codes into calls on the prototype or on an instance.
#include "sdk/FFGLEntry.h"
#include "sdk/FFGLPlugin.h"
#include "sdk/FFGLPluginInfo.h"
#include "sdk/GLLoader.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Answers every parameter metadata query and supplies defaults to new instances.
CFFGLPlugin* s_prototype = nullptr;
// Stored for the host's sake; the module logs through its own facility.
FFLogCallback s_logCallback = nullptr;
// The IDs handed out by instantiation and not yet deinstantiated. An instance call is only
// followed through an ID found here: a stale or made-up ID fails without being dereferenced.
std::vector<void*> s_liveInstances;

CFFGLPlugin* liveInstance(void* id) {
    if (!id ||
        std::find(s_liveInstances.begin(), s_liveInstances.end(), id) == s_liveInstances.end())
        return nullptr;
    return static_cast<CFFGLPlugin*>(id);
}

FFMixed result(uint32_t value) {
    return ffMixedFromUInt(value);
}

FFMixed pointerResult(const void* pointer) {
    return pointer ? ffMixedFromPointer(pointer) : result(FF_FAIL);
}

// Hosts read the answers to 5, 33, 35 and 44 as text straight away, some after checking only
// for null: where there is nothing to give they get a null pointer, never the failure value.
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
    if (!ensurePrototype())
        return FF_FAIL;
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Current();
    if (FPMAININITIALISE callback = info->GetInitialiseCallback())
        return callback();
    return FF_SUCCESS;
}

FFResult deinitialise() {
    delete s_prototype;
    s_prototype = nullptr;
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Current();
    if (info)
        if (FPMAINDEINITIALISE callback = info->GetDeinitialiseCallback())
            return callback();
    return FF_SUCCESS;
}

FFMixed instantiateGL(const FFGLViewportStruct* viewport) {
    // Without the host's context nothing GL can be made, nor the loader tried.
    if (!viewport || !platform::currentGLContext() || !ensurePrototype())
        return result(FF_FAIL);
    CFFGLPlugin* created = nullptr;
    if (CFFGLPluginInfo::Current()->CreateInstance(&created) != FF_SUCCESS || !created) {
        delete created;
        return result(FF_FAIL);
    }
    std::unique_ptr<CFFGLPlugin> instance(created);
    for (uint32_t i = 0; i < s_prototype->GetNumParams(); ++i) {
        float defaultValue = 0.f;
        s_prototype->GetParamDefault(i, &defaultValue);
        if (instance->SetFloatParameter(i, defaultValue) != FF_SUCCESS)
            return result(FF_FAIL);
    }
    if (!ffgl::LoadGLEntryPointsOnce())
        return result(FF_FAIL);
    // Room for the new ID first, so that recording it cannot fail once GL objects exist.
    s_liveInstances.reserve(s_liveInstances.size() + 1);
    // A failed GL initialisation has already released what it made.
    if (instance->InitGL(viewport) != FF_SUCCESS)
        return result(FF_FAIL);
    s_liveInstances.push_back(instance.get());
    return pointerResult(instance.release());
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
        return textResult(proto.GetParamName(index));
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
        return textResult(
            query ? proto.GetParamElementName(query->ParameterNumber, query->ElementNumber)
                  : nullptr);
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
    CFFGLPlugin* instance = liveInstance(instanceID);
    if (!instance)
        return result(FF_FAIL);
    switch (code) {
    case FF_GET_PARAMETER_DISPLAY:
        return pointerResult(instance->GetParameterDisplay(input.UIntValue));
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
            return result(FF_FAIL);
        return result(instance->ProcessOpenGL(frame));
    }
    case FF_DEINSTANTIATE_GL: {
        s_liveInstances.erase(
            std::find(s_liveInstances.begin(), s_liveInstances.end(), instanceID));
        FFResult released = instance->DeInitGL();
        delete instance;
        return result(released);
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
            return result(FF_FAIL);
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

FFMixed dispatch(uint32_t code, FFMixed input, void* instanceID) {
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
    s_logCallback = logCallback;
}
}
