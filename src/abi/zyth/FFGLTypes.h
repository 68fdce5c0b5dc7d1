/*
 * Fixes the memory layout and numeric codes that a host and a plugin must agree on byte for byte.
 * A host calls the exported main function with a code, one FFMixed and an instance pointer. That
 * FFMixed carries either a 32-bit number or the address of one of the records below, and the
 * answer comes back as another FFMixed. The inline helpers pack and unpack it, and the static
 * assertions stop the build when a compiler lays out a checked record differently.
 */
#pragma once
// The FFGL 2.1 binary interface as hosts speak it: records, function codes and results.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
// On 32-bit Windows the called function clears the stack under this convention, so host and plugin
// must both use it or the stack is left unbalanced after a call.
#define FF_CALL __stdcall
#define FF_EXPORT __declspec(dllexport)
#else
#define FF_CALL
#define FF_EXPORT __attribute__((visibility("default")))
#endif

typedef uint32_t FFUInt32;
typedef uint32_t FFResult;

// On a 64-bit build UIntValue overlays only four of the eight bytes, so a reader has to know from
// the function code which member was written.
union FFMixed {
    uint32_t UIntValue;
    void* PointerValue;
};

static const FFResult FF_SUCCESS = 0;
static const FFResult FF_FAIL = 0xFFFFFFFFu;
static const uint32_t FF_TRUE = 1;
static const uint32_t FF_FALSE = 0;

// The numbers are the protocol itself: never renumber an entry or close the gaps.
enum FFFunctionCode : uint32_t {
    FF_GET_INFO = 0,
    FF_DEINITIALISE = 2,
    FF_GET_NUM_PARAMETERS = 4,
    FF_GET_PARAMETER_NAME = 5,
    FF_GET_PARAMETER_DEFAULT = 6,
    FF_GET_PARAMETER_DISPLAY = 7,
    FF_SET_PARAMETER = 8,
    FF_GET_PARAMETER = 9,
    FF_GET_PLUGIN_CAPS = 10,
    FF_GET_EXTENDED_INFO = 13,
    FF_GET_PARAMETER_TYPE = 15,
    FF_GET_IN_PARAMETER_STATUS = 16,
    FF_PROCESS_OPENGL = 17,
    FF_INSTANTIATE_GL = 18,
    FF_DEINSTANTIATE_GL = 19,
    FF_SET_TIME = 20,
    FF_CONNECT = 21,
    FF_DISCONNECT = 22,
    FF_RESIZE = 23,
    FF_GET_NUM_PARAMETER_ELEMENTS = 31,
    FF_GET_PARAMETER_USAGE = 32,
    FF_GET_PLUGIN_SHORT_NAME = 33,
    FF_INITIALISE_V2 = 34,
    FF_GET_PARAMETER_ELEMENT_NAME = 35,
    FF_GET_PARAMETER_ELEMENT_VALUE = 36,
    FF_SET_PARAMETER_ELEMENT_VALUE = 37,
    FF_SET_BEATINFO = 38,
    FF_SET_HOSTINFO = 39,
    FF_SET_SAMPLERATE = 40,
    FF_GET_RANGE = 41,
    FF_GET_THUMBNAIL = 42,
    FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
    FF_GET_FILE_PARAMETER_EXTENSION = 44,
    FF_GET_PARAMETER_VISIBILITY = 45,
    FF_GET_PARAMETER_EVENTS = 46,
    FF_GET_NUM_ELEMENT_SEPARATORS = 47,
    FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
    FF_ENABLE_PLUGIN_CAP = 49,
    FF_GET_PARAMETER_GROUP = 50,
    FF_GET_PARAMETER_DISPLAY_NAME = 51,
};

// These form a number space separate from the function codes: capability 5 is set-time, while
// function 5 asks for a parameter's name.
enum FFCapability : uint32_t {
    FF_CAP_SET_TIME = 5,
    FF_CAP_MINIMUM_INPUT_FRAMES = 10,
    FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
    FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

enum FFParameterType : uint32_t {
    FF_TYPE_BOOLEAN = 0,
    FF_TYPE_STANDARD = 10,
    FF_TYPE_OPTION = 11,
    FF_TYPE_TEXT = 100,
};

// Code 32's answer for a parameter the host shows as it is (no special usage).
static const uint32_t FF_USAGE_STANDARD = 0;
static const uint32_t FF_VISIBLE = 1;

static const uint32_t FF_EFFECT = 0;
static const uint32_t FF_INPUT_INUSE = 1;
static const uint32_t FF_INPUT_NOTINUSE = 0;

struct PluginInfoStruct {
    uint32_t APIMajorVersion;
    uint32_t APIMinorVersion;
    // A four-character id fills the array and leaves no room for a NUL, so read it with a bounded
    // length.
    char PluginUniqueID[4];
    char PluginName[16];
    uint32_t PluginType;
};

struct PluginExtendedInfoStruct {
    uint32_t PluginMajorVersion;
    uint32_t PluginMinorVersion;
    // Only pointers are handed over, so the text must stay alive for as long as the host may read
    // it.
    const char* Description;
    const char* About;
    uint32_t FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
};

struct FFGLViewportStruct {
    uint32_t x, y, width, height;
};

struct FFGLTextureStruct {
    uint32_t Width, Height;
    // The allocated size can exceed the used one, and texture coordinates then end at Width /
    // HardwareWidth, for example 1920 / 2048 = 0.9375.
    uint32_t HardwareWidth, HardwareHeight;
    uint32_t Handle;
};

struct ProcessOpenGLStruct {
    uint32_t numInputTextures;
    FFGLTextureStruct** inputTextures;
    // A plugin that draws into framebuffers of its own binds this one again for its final output.
    uint32_t HostFBO;
};

struct SetParameterStruct {
    uint32_t ParameterNumber;
    FFMixed NewParameterValue;
};

struct SetBeatinfoStruct {
    float bpm;
    float barPhase;
};

struct SetHostinfoStruct {
    const char* name;
    const char* version;
};

struct RangeStruct {
    float min;
    float max;
};

struct GetRangeStruct {
    uint32_t parameterNumber;
    // Filled in by the plugin in the host's record, for the parameter named by the field before
    // it.
    RangeStruct range;
};

struct GetParameterElementNameStruct {
    uint32_t ParameterNumber;
    uint32_t ElementNumber;
};

typedef GetParameterElementNameStruct GetParameterElementValueStruct;

struct SetParameterElementValueStruct {
    uint32_t ParameterNumber;
    uint32_t ElementNumber;
    FFMixed NewParameterValue;
};

// Codes 50 and 51: the plugin copies at most maxToWrite characters into address and writes
// no terminating NUL; the host has zeroed its buffer.
struct GetStringStruct {
    uint32_t parameterNumber;
    struct {
        char* address;
        uint32_t maxToWrite;
    } buffer;
};

// Code 42: the plugin writes its thumbnail's size and, when the buffer is not null, copies
// width x height x 4 bytes of RGBA into it.
struct GetThumbnailStruct {
    uint32_t width;
    uint32_t height;
    void* rgbaPixelBuffer;
};

// Codes 44 (Index: extension number) and 48 (Index: separator number).
struct GetParameterPairStruct {
    uint32_t ParameterNumber;
    uint32_t Index;
};

struct ParamEventStruct {
    uint32_t ParameterNumber;
    uint64_t eventFlags;
};

// Code 46: the plugin reports the parameter events raised since the last call.
struct GetParamEventsStruct {
    uint32_t numEvents;
    ParamEventStruct* events;
};

typedef void(FF_CALL* FFLogCallback)(char* line);

static_assert(sizeof(PluginInfoStruct) == 32, "plugin info record is 32 bytes");
static_assert(sizeof(FFMixed) == sizeof(void*), "FFMixed is pointer sized");
// Where pointers are not 8 bytes the first test is true and the layout goes unchecked. Otherwise
// it is 4 bytes of number, 4 of padding, the pointer, then 4 of length and 4 of tail padding, 24
// in all.
static_assert(sizeof(void*) != 8 || (sizeof(GetStringStruct) == 24 &&
                                     offsetof(GetStringStruct, buffer.address) == 8 &&
                                     offsetof(GetStringStruct, buffer.maxToWrite) == 16),
              "string query: address at 8, maxToWrite at 16, 24 bytes");
static_assert(sizeof(void*) != 8 || sizeof(GetThumbnailStruct) == 16,
              "thumbnail query is 16 bytes");
static_assert(sizeof(void*) != 8 || sizeof(GetParamEventsStruct) == 16,
              "parameter events record is 16 bytes");
// An ABI that aligns uint64_t to 4 bytes would shrink this record to 12 bytes and stop the build
// here.
static_assert(sizeof(ParamEventStruct) == 16, "a parameter event is 16 bytes");
static_assert(sizeof(GetParameterPairStruct) == 8, "pair query is 8 bytes");

inline FFMixed ffMixedFromUInt(uint32_t value) {
    FFMixed mixed{};
    mixed.UIntValue = value;
    return mixed;
}

inline FFMixed ffMixedFromPointer(const void* pointer) {
    FFMixed mixed{};
    // The cast only fits the pointer to the member's type; ownership stays with the caller.
    mixed.PointerValue = const_cast<void*>(pointer);
    return mixed;
}

// Floats travel through FFMixed as their IEEE bit pattern.
inline FFMixed ffMixedFromFloat(float value) {
    FFMixed mixed{};
    static_assert(sizeof(float) == sizeof(uint32_t), "32-bit floats");
    // Copying bits avoids a numeric conversion: 1.0f becomes 0x3F800000, while plain assignment
    // would turn 0.5f into 0.
    std::memcpy(&mixed.UIntValue, &value, sizeof value);
    return mixed;
}

inline float ffFloatFromMixed(FFMixed mixed) {
    float value;
    std::memcpy(&value, &mixed.UIntValue, sizeof value);
    return value;
}

// The two exports as a host sees them.
typedef FFMixed(FF_CALL* FFPlugMainFn)(uint32_t functionCode, FFMixed inputValue, void* instanceID);
typedef void(FF_CALL* FFSetLogCallbackFn)(FFLogCallback logCallback);
