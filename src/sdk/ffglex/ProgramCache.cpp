#include "sdk/ffglex/ProgramCache.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace ffglex {

struct ProgramCacheEntry {
    void* context;
    std::string key;
    GLuint program;
    int useCount;
};

namespace {
std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<ProgramCacheEntry>>& entries() {
    static std::vector<std::unique_ptr<ProgramCacheEntry>> list;
    return list;
}
} // namespace

ProgramCacheEntry* ProgramCache::Acquire(void* context, const std::string& key, GLuint* program) {
    std::lock_guard<std::mutex> guard(cacheLock());
    for (auto& entry : entries()) {
        if (entry->context != context || entry->key != key || !glIsProgram(entry->program))
            continue;
        ++entry->useCount;
        *program = entry->program;
        return entry.get();
    }
    return nullptr;
}

ProgramCacheEntry* ProgramCache::Insert(void* context, const std::string& key, GLuint program) {
    std::lock_guard<std::mutex> guard(cacheLock());
    entries().push_back(
        std::make_unique<ProgramCacheEntry>(ProgramCacheEntry{context, key, program, 1}));
    return entries().back().get();
}

void ProgramCache::Release(ProgramCacheEntry* entry) {
    GLuint toDelete = 0;
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        if (--entry->useCount > 0)
            return;
        toDelete = entry->program;
        auto& list = entries();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [entry](const auto& e) { return e.get() == entry; }),
                   list.end());
    }
    if (toDelete && glIsProgram(toDelete))
        glDeleteProgram(toDelete);
}

std::vector<std::string> ProgramCache::Keys(void* context) {
    std::lock_guard<std::mutex> guard(cacheLock());
    std::vector<std::string> keys;
    for (const auto& entry : entries())
        if (entry->context == context && glIsProgram(entry->program))
            keys.push_back(entry->key);
    return keys;
}

} // namespace ffglex
