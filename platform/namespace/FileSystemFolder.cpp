#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/Folders.h"
#include "platform/namespace/Items.h"

#include <QByteArray>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace shellns {

namespace {
// Reads a folder's entries in the order readdir gives them. Two threads read
// the names in chunks and make each entry's item (one statx, the slow part)
// ahead of the reader, at most kChunksAhead chunks; Next hands the items out
// in readdir order, so the result is exactly that of reading and examining one
// entry after the other. Threads rather than io_uring: statx through io_uring
// is not available on every kernel, and is often refused inside containers.
class FileSystemEnumerator : public IEnumIDList {
public:
    FileSystemEnumerator(DIR* dir, DWORD flags)
        : m_dir(dir), m_dirFd(::dirfd(dir)), m_flags(flags) {
        for (int i = 0; i < kThreads; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~FileSystemEnumerator() override {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        ::closedir(m_dir);
    }

    HRESULT Next(unsigned long count, IdList* items, unsigned long* fetched) override {
        unsigned long done = 0;
        while (done < count) {
            if (!m_current && !takeNextChunk())
                break;
            while (m_position < m_current->items.size() && done < count) {
                IdList item = std::move(m_current->items[m_position++]);
                if (item && passesEnumFlags(item, m_flags))
                    items[done++] = std::move(item);
                // else: gone since it was listed, or not asked for
            }
            if (m_position == m_current->items.size())
                finishChunk();
        }
        if (fetched)
            *fetched = done;
        return done == count ? com::S_OK : com::S_FALSE;
    }

private:
    static constexpr int kThreads = 2;
    static constexpr std::size_t kChunkSize = 64;
    // 131,072 items (about 8 MB at most): enough for the threads to keep reading
    // while a pane lets go of the listing before.
    static constexpr std::size_t kChunksAhead = 2048;

    struct Chunk {
        std::vector<IdList> items; // null where the entry could not be examined
        bool ready = false;
    };

    bool admitted(const char* name) const {
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            return false;
        return name[0] != '.' || (m_flags & SHCONTF_INCLUDEHIDDEN);
    }

    // Out of memory while reading ahead ends the folder there for the reader,
    // instead of ending the program or leaving the reader waiting.
    void work() {
        Chunk* filling = nullptr;
        try {
            readAhead(filling);
        } catch (...) {
            {
                std::lock_guard lock(m_mutex);
                m_dirEnded = true;
                if (filling)
                    filling->ready = true; // what it holds so far is handed out
            }
            m_changed.notify_all();
        }
    }

    // `filling` is the chunk this thread is making, while it makes one.
    void readAhead(Chunk*& filling) {
        // The chunk's names, each with its NUL, one after the other: one
        // buffer for all instead of an allocation per name.
        std::vector<char> names;
        std::vector<std::size_t> starts;
        for (;;) {
            Chunk* chunk = nullptr;
            bool last = false;
            names.clear();
            starts.clear();
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] {
                    return m_stopping || m_dirEnded || m_chunks.size() < kChunksAhead;
                });
                if (m_stopping || m_dirEnded)
                    return;
                // Names are read under the lock, so chunks follow readdir's order.
                while (starts.size() < kChunkSize) {
                    const dirent* entry = ::readdir(m_dir);
                    if (!entry) {
                        m_dirEnded = last = true;
                        break;
                    }
                    if (admitted(entry->d_name)) {
                        starts.push_back(names.size());
                        names.insert(names.end(), entry->d_name,
                                     entry->d_name + std::strlen(entry->d_name) + 1);
                    }
                }
                m_chunks.push_back(std::make_unique<Chunk>());
                chunk = filling = m_chunks.back().get();
            }
            chunk->items.reserve(starts.size());
            for (const std::size_t start : starts) {
                if (m_stopping.load(std::memory_order_relaxed))
                    break;
                chunk->items.push_back(fileItemFromDirEntry(m_dirFd, names.data() + start));
            }
            {
                std::lock_guard lock(m_mutex);
                chunk->ready = true;
                filling = nullptr;
            }
            m_changed.notify_all();
            if (last)
                return;
        }
    }

    // The reader's next chunk, once ready; false at the end of the folder.
    bool takeNextChunk() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] {
            return (!m_chunks.empty() && m_chunks.front()->ready) ||
                   (m_chunks.empty() && m_dirEnded);
        });
        if (m_chunks.empty())
            return false;
        m_current = m_chunks.front().get();
        m_position = 0;
        return true;
    }

    void finishChunk() {
        {
            std::lock_guard lock(m_mutex);
            m_chunks.pop_front();
        }
        m_current = nullptr;
        m_changed.notify_all(); // room for the threads to read on
    }

    DIR* m_dir;
    int m_dirFd;
    DWORD m_flags;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Chunk>> m_chunks; // from the reader's chunk on, in readdir order
    bool m_dirEnded = false;
    std::atomic<bool> m_stopping = false;
    std::vector<std::thread> m_workers;
    // The reader's side, touched by Next only.
    Chunk* m_current = nullptr;
    std::size_t m_position = 0;
};
} // namespace

FileSystemFolder::FileSystemFolder(IdList absolute, QByteArray hostPath)
    : FolderBase(std::move(absolute), ColumnSet::FileSystem, std::move(hostPath)) {}

HRESULT FileSystemFolder::ParseDisplayName(HWND, const QString& name, unsigned long* eaten,
                                           IdList* result, unsigned long* attributes) {
    const HRESULT hr = parseBelowHostPath(name, result);
    if (com::SUCCEEDED(hr)) {
        if (eaten)
            *eaten = static_cast<unsigned long>(name.size());
        if (attributes) {
            const auto items = idListItems(result->view());
            *attributes &= itemAttributes(items->back(), writable());
        }
    }
    return hr;
}

HRESULT FileSystemFolder::EnumObjects(HWND, DWORD flags, com::ComPtr<IEnumIDList>* result) {
    DIR* dir = ::opendir(hostPath().constData());
    if (!dir)
        return failWith(kernel::winErrorFromErrno(errno));
    *result = com::ComPtr<IEnumIDList>::adopt(new FileSystemEnumerator(dir, flags));
    return com::S_OK;
}

} // namespace shellns
