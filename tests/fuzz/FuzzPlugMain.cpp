// libFuzzer target: the calls a host makes that need no GL. Module info, parameter metadata and
// element queries go through plugMain; the set, get and display calls of an instance go to a
// GL-less instance made by the module's factory, as plugMain's instance path hands them on
// (plugMain itself only follows instance IDs from a GL instantiation, and every ID made up here
// must fail). Checked after each call: nothing non-finite stored, failures where they are due,
// texts within their bounds.
#include "sdk/FFGLEntry.h"
#include "sdk/FFGLPlugin.h"
#include "sdk/FFGLPluginInfo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Takes the fuzzer's bytes in order; zeros once they run out.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool Empty() const { return offset >= size; }
    template <typename T> T Take() {
        T value{};
        if (offset < size)
            std::memcpy(&value, data + offset, std::min(sizeof(T), size - offset));
        offset += sizeof(T);
        return value;
    }
    // Mostly a small index, so that valid parameters and elements are hit; else any value.
    uint32_t Index() {
        uint8_t choice = Take<uint8_t>();
        return choice < 240 ? choice % 24 : Take<uint32_t>();
    }

private:
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

void Require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// A text answer is a bounded string or a null pointer, never the failure value.
void RequireText(FFMixed answer, size_t limit) {
    if (!answer.PointerValue)
        return;
    Require(answer.UIntValue != FF_FAIL);
    Require(strnlen(static_cast<const char*>(answer.PointerValue), limit + 1) <= limit);
}

void ModuleCall(Bytes& in) {
    switch (in.Take<uint8_t>() % 14) {
    case 0:
        Require(plugMain(FF_GET_INFO, ffMixedFromUInt(0), nullptr).PointerValue != nullptr);
        break;
    case 1:
        Require(plugMain(FF_GET_EXTENDED_INFO, ffMixedFromUInt(0), nullptr).PointerValue !=
                nullptr);
        break;
    case 2:
        plugMain((in.Take<uint8_t>() & 1) ? FF_INITIALISE_V2 : FF_DEINITIALISE, ffMixedFromUInt(0),
                 nullptr);
        break;
    case 3:
        plugMain(FF_GET_NUM_PARAMETERS, ffMixedFromUInt(in.Take<uint32_t>()), nullptr);
        break;
    case 4:
        RequireText(plugMain(FF_GET_PARAMETER_NAME, ffMixedFromUInt(in.Index()), nullptr), 4096);
        break;
    case 5: {
        FFMixed answer = plugMain(FF_GET_PARAMETER_DEFAULT, ffMixedFromUInt(in.Index()), nullptr);
        Require(answer.UIntValue == FF_FAIL || std::isfinite(ffFloatFromMixed(answer)));
        break;
    }
    case 6:
        plugMain(FF_GET_PARAMETER_TYPE, ffMixedFromUInt(in.Index()), nullptr);
        break;
    case 7:
        plugMain(FF_GET_PLUGIN_CAPS, ffMixedFromUInt(in.Index()), nullptr);
        break;
    case 8:
        plugMain(FF_GET_NUM_PARAMETER_ELEMENTS, ffMixedFromUInt(in.Index()), nullptr);
        break;
    case 9: {
        GetParameterElementNameStruct query{in.Index(), in.Index()};
        bool null = in.Take<uint8_t>() < 8;
        RequireText(plugMain(FF_GET_PARAMETER_ELEMENT_NAME,
                             ffMixedFromPointer(null ? nullptr : &query), nullptr),
                    4096);
        break;
    }
    case 10: {
        GetParameterElementValueStruct query{in.Index(), in.Index()};
        plugMain(FF_GET_PARAMETER_ELEMENT_VALUE, ffMixedFromPointer(&query), nullptr);
        break;
    }
    case 11: {
        // Group and display name: nothing past maxToWrite is touched; without an instance
        // the display name fails.
        char buffer[48] = {};
        uint32_t room = in.Take<uint8_t>() % 40;
        GetStringStruct query{in.Index(), {buffer, room}};
        bool group = in.Take<uint8_t>() & 1;
        FFMixed answer = plugMain(group ? FF_GET_PARAMETER_GROUP : FF_GET_PARAMETER_DISPLAY_NAME,
                                  ffMixedFromPointer(&query), nullptr);
        Require(group ? answer.UIntValue == (room ? FF_SUCCESS : FF_FAIL)
                      : answer.UIntValue == FF_FAIL);
        for (char c : buffer)
            Require(c == 0);
        break;
    }
    case 12: {
        // The later codes that take a number, and the two that never have text to give.
        const uint32_t numberCodes[] = {FF_GET_PARAMETER_USAGE,
                                        FF_GET_NUM_FILE_PARAMETER_EXTENSIONS,
                                        FF_GET_PARAMETER_VISIBILITY, FF_GET_NUM_ELEMENT_SEPARATORS};
        plugMain(numberCodes[in.Take<uint8_t>() % 4], ffMixedFromUInt(in.Index()), nullptr);
        GetParameterPairStruct pair{in.Index(), in.Index()};
        Require(plugMain(FF_GET_FILE_PARAMETER_EXTENSION, ffMixedFromPointer(&pair), nullptr)
                    .PointerValue == nullptr);
        Require(plugMain(FF_GET_PLUGIN_SHORT_NAME, ffMixedFromUInt(0), nullptr).PointerValue ==
                nullptr);
        break;
    }
    default: {
        GetRangeStruct query{in.Index(), {0.f, 0.f}};
        bool null = in.Take<uint8_t>() < 8;
        if (plugMain(FF_GET_RANGE, ffMixedFromPointer(null ? nullptr : &query), nullptr)
                .UIntValue == FF_SUCCESS)
            Require(std::isfinite(query.range.min) && std::isfinite(query.range.max));
        break;
    }
    }
}

void InstanceCall(Bytes& in, CFFGLPlugin& instance) {
    switch (in.Take<uint8_t>() % 9) {
    case 0: {
        uint32_t index = in.Index();
        float value = in.Take<float>();
        float before = 0.f;
        bool existed = instance.GetFloatParameter(index, &before);
        FFResult set = instance.SetFloatParameter(index, value);
        float after = 0.f;
        Require(instance.GetFloatParameter(index, &after) == existed);
        if (!existed || !std::isfinite(value))
            Require(set == FF_FAIL);
        if (existed && !std::isfinite(value))
            Require(std::memcmp(&before, &after, sizeof after) == 0);
        if (existed)
            Require(std::isfinite(after));
        break;
    }
    case 1: {
        float value = 0.f;
        if (instance.GetFloatParameter(in.Index(), &value))
            Require(std::isfinite(value));
        break;
    }
    case 2: {
        const char* text = instance.GetParameterDisplay(in.Index());
        if (text)
            Require(strnlen(text, 17) <= 16);
        break;
    }
    case 3:
        instance.GetParamDisplayName(in.Index());
        break;
    case 4: {
        uint32_t index = in.Index();
        uint32_t element = in.Index();
        instance.SetParamElementValue(index, element, in.Take<float>());
        break;
    }
    case 5:
        instance.GetInputStatus(in.Index());
        break;
    case 6:
        instance.SetTime(in.Take<double>());
        break;
    case 7: {
        float bpm = in.Take<float>();
        instance.SetBeatInfo(bpm, in.Take<float>());
        break;
    }
    default: {
        // An ID the module never gave: every instance code fails on it.
        uintptr_t id = in.Take<uintptr_t>();
        uint32_t code = in.Take<uint8_t>() % 64;
        const uint32_t instanceCodes[] = {FF_GET_PARAMETER_DISPLAY,
                                          FF_SET_PARAMETER,
                                          FF_GET_PARAMETER,
                                          FF_GET_IN_PARAMETER_STATUS,
                                          FF_PROCESS_OPENGL,
                                          FF_DEINSTANTIATE_GL,
                                          FF_SET_TIME,
                                          FF_RESIZE,
                                          FF_SET_PARAMETER_ELEMENT_VALUE,
                                          FF_SET_BEATINFO,
                                          FF_SET_HOSTINFO,
                                          FF_SET_SAMPLERATE,
                                          FF_GET_PARAMETER_DISPLAY_NAME};
        bool isInstanceCode = false;
        for (uint32_t c : instanceCodes)
            isInstanceCode = isInstanceCode || c == code;
        uint8_t record[64] = {};
        if (isInstanceCode && id != 0)
            Require(
                plugMain(code, ffMixedFromPointer(record), reinterpret_cast<void*>(id)).UIntValue ==
                FF_FAIL);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    CFFGLPlugin* made = nullptr;
    if (CFFGLPluginInfo::Current()->CreateInstance(&made) != FF_SUCCESS)
        __builtin_trap();
    std::unique_ptr<CFFGLPlugin> instance(made);
    for (int calls = 0; calls < 256 && !in.Empty(); ++calls) {
        if (in.Take<uint8_t>() & 1)
            ModuleCall(in);
        else
            InstanceCall(in, *instance);
    }
    plugMain(FF_DEINITIALISE, ffMixedFromUInt(0), nullptr);
    return 0;
}
