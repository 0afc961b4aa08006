#include "archive/package_assembly.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "archive/entry_names.h"
#include "package/compressor.h"

namespace {

// One segment of one source. A stored source is one job with nothing to
// parse, so that it keeps its place in the order.
struct Job {
  size_t source = 0;
  size_t segment = 0;
  uint64_t bytes = 0;  // input bytes the segment covers
  SegmentParse parse;
  bool done = false;
};

struct Work {
  std::span<const PackSource> sources;
  CompressionLevel level = CompressionLevel::Default;
  std::vector<Job> jobs;          // every job, in stream order; never resized once made
  std::vector<size_t> firstJob;   // per source, and one past the last
  std::vector<std::vector<uint8_t>> bytes;  // per source, from its loading until it is placed
  size_t lookahead = 2;           // jobs taken at most this far past the one being written

  // Shared between the threads, under `mutex`.
  std::mutex mutex;
  std::condition_variable workReady;  // the workers wait on it
  std::condition_variable jobDone;    // the writing thread waits on it
  size_t loaded = 0;     // sources [0, loaded) have their bytes
  size_t nextTake = 0;   // the job a worker takes next
  size_t nextWrite = 0;  // the job written next
  bool stop = false;
};

void planJobs(Work& work) {
  for (size_t source = 0; source < work.sources.size(); ++source) {
    const PackSource& each = work.sources[source];
    work.firstJob.push_back(work.jobs.size());
    const size_t segments = each.compress ? countSegments(each.size) : 1;
    for (size_t segment = 0; segment < segments; ++segment) {
      Job job;
      job.source = source;
      job.segment = segment;
      const uint64_t begin = uint64_t{segment} * kSegmentSize;
      job.bytes = each.compress ? std::min<uint64_t>(kSegmentSize, each.size - std::min(each.size, begin)) : each.size;
      work.jobs.push_back(std::move(job));
    }
  }
  work.firstJob.push_back(work.jobs.size());
}

bool canTakeJob(const Work& work) {
  return work.nextTake < work.jobs.size() && work.jobs[work.nextTake].source < work.loaded &&
         work.nextTake < work.nextWrite + work.lookahead;
}

void runWorker(Work& work) {
  std::unique_lock lock(work.mutex);
  for (;;) {
    work.workReady.wait(lock, [&] { return work.stop || work.nextTake == work.jobs.size() || canTakeJob(work); });
    if (work.stop || work.nextTake == work.jobs.size()) return;
    Job& job = work.jobs[work.nextTake++];
    const std::span<const uint8_t> input = work.bytes[job.source];
    const bool compress = work.sources[job.source].compress;
    lock.unlock();
    SegmentParse parse;
    if (compress) parse = parseSegment(input, job.segment, work.level);
    lock.lock();
    job.parse = std::move(parse);
    job.done = true;
    work.jobDone.notify_one();
  }
}

int loadSource(Work& work, size_t source, const LoadSource& load, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!load(source, bytes, error)) return 0;
  if (bytes.size() != work.sources[source].size) {
    error = displayName(work.sources[source].name) + " changed while it was packed";
    return 0;
  }
  {
    const std::lock_guard lock(work.mutex);
    work.bytes[source] = std::move(bytes);
    work.loaded = source + 1;
  }
  work.workReady.notify_all();
  return 1;
}

SegmentParse takeParse(Work& work, size_t index) {
  std::unique_lock lock(work.mutex);
  work.jobDone.wait(lock, [&] { return work.jobs[index].done; });
  SegmentParse parse = std::move(work.jobs[index].parse);
  work.nextWrite = index + 1;
  lock.unlock();
  work.workReady.notify_all();
  return parse;
}

// The stream of a loaded source from its parsed segments, in order; empty
// when it is stored.
std::vector<uint8_t> writeStream(Work& work, size_t source, Progress& progress) {
  const std::vector<uint8_t>& bytes = work.bytes[source];
  const bool compress = work.sources[source].compress;
  StreamAssembly assembly;
  if (compress) assembly = startStreamAssembly(bytes, work.level, bytes.size());
  for (size_t index = work.firstJob[source]; index < work.firstJob[source + 1]; ++index) {
    const SegmentParse parse = takeParse(work, index);
    if (compress) addSegment(assembly, parse);
    advanceProgress(progress, work.jobs[index].bytes);
  }
  return compress ? finishStreamAssembly(assembly) : std::vector<uint8_t>{};
}

// Loads, writes and places every source in order; the workers parse.
int placeSources(Work& work, const LoadSource& load, PackageBuilder& builder, Progress& progress, std::string& error) {
  uint64_t budget = 1;
  for (const PackSource& source : work.sources) budget = std::max(budget, source.size);
  uint64_t loadedBytes = 0;
  size_t nextLoad = 0;
  for (size_t source = 0; source < work.sources.size(); ++source) {
    // The source itself, and those after it that fit the budget.
    while (nextLoad < work.sources.size() &&
           (nextLoad <= source || loadedBytes + work.sources[nextLoad].size <= budget)) {
      if (!loadSource(work, nextLoad, load, error)) return 0;
      loadedBytes += work.sources[nextLoad].size;
      ++nextLoad;
    }
    const PackSource& each = work.sources[source];
    setProgressItem(progress, displayName(each.name));
    const std::vector<uint8_t> stream = writeStream(work, source, progress);
    PackageInput entry;
    entry.name = each.name;
    entry.fileTime = each.fileTime;
    entry.compress = each.compress;
    {
      const std::lock_guard lock(work.mutex);
      entry.data = std::move(work.bytes[source]);
    }
    if (!placePackageEntry(builder, entry, stream)) {
      error = "the package cannot hold " + displayName(each.name) + ": it would be larger than 4 GiB";
      return 0;
    }
    loadedBytes -= each.size;
  }
  return 1;
}

}  // namespace

int assemblePackage(std::span<const PackSource> sources, const LoadSource& load, const PackOptions& options,
                    unsigned threads, Progress& progress, std::vector<uint8_t>& image, std::string& error) {
  Work work;
  work.sources = sources;
  work.level = options.level;
  work.bytes.resize(sources.size());
  threads = std::max(1u, threads);
  work.lookahead = 2 * size_t{threads};
  planJobs(work);

  uint64_t dataBytes = 0;
  for (const PackSource& source : sources) dataBytes += source.size;
  PackageBuilder builder = startPackage(dataBytes, static_cast<uint32_t>(std::min<size_t>(sources.size(), UINT32_MAX)));

  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(runWorker, std::ref(work));
  const int placed = placeSources(work, load, builder, progress, error);
  {
    const std::lock_guard lock(work.mutex);
    work.stop = true;
  }
  work.workReady.notify_all();
  for (std::thread& worker : workers) worker.join();
  if (!placed) return 0;

  image = finishPackage(builder, options);
  if (image.empty()) {
    error = "the package would be larger than 4 GiB";
    return 0;
  }
  return 1;
}
