#include "platform/plat_waveout.h"
#include "platform/plat_card.h"
#include "platform/plat_lasting.h"
#include "platform/plat_msgqueue.h"
#include "platform/plat_window.h"

#include "platform/plat_sdl_lib.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct PLT_stWaveOut {
  uint32_t ulDevice;
  PLT_stWaveFormat stFormat;
  PLT_stMsgQueue *p_stQueue;
  PLT_tdpfnWaveCallback p_fnCallback;
  uintptr_t ulInstance;
  PLT_stWaveHeader *p_stHead;
  PLT_stWaveHeader *p_stTail;
  uint32_t ulQueued;
  uint64_t ullPos;        // 16.16 frame position inside the head header
  uint64_t ullFramesDone; // frames of header passes finished since open/reset
  bool bPaused;
  int32_t lFilterLeft, lFilterRight;
};

namespace {

struct stDevice {
  std::string szName;
  uint32_t ulLeft = 65535, ulRight = 65535, ulRate = 0, ulFilter = 65535;
  PLT_stWaveOut *p_stOpen = nullptr; // hardware voices open once
};

struct stDone {
  PLT_stWaveOut *p_stWave;
  PLT_stWaveHeader *p_stHeader;
  PLT_stMsgQueue *p_stQueue;
  PLT_tdpfnWaveCallback p_fnCallback;
  uintptr_t ulInstance;
};

constexpr uint32_t C_ulTickFrames = 220; // 10 ms of output per tick of the paced outputs

// Mend: the output's shared records are never destroyed: a driver thread that still plays
// while the process ends (its program never closed the driver) finds them in place.
PLT_stLasting<std::recursive_mutex> g_stLockStore;
std::recursive_mutex &g_stLock = g_stLockStore.fn_xBuild();
// Held while completions are handed out, and by close: once a close returns, no completion
// of that device is on its way any more.
PLT_stLasting<std::recursive_mutex> g_stDeliverLockStore;
std::recursive_mutex &g_stDeliverLock = g_stDeliverLockStore.fn_xBuild();
// Counts the headers queued, for a wait on more data; its own lock is never taken with
// g_stLock held, nor g_stLock with it.
PLT_stLasting<std::mutex> g_stQueuedLockStore;
std::mutex &g_stQueuedLock = g_stQueuedLockStore.fn_xBuild();
PLT_stLasting<std::condition_variable> g_stQueuedStore;
std::condition_variable &g_stQueued = g_stQueuedStore.fn_xBuild();
uint64_t g_ullQueuedCount = 0;
// Held while the output starts or stops, never under g_stLock: SDL takes its device lock
// there, which its callback holds while it takes g_stLock.
PLT_stLasting<std::mutex> g_stOutputLockStore;
std::mutex &g_stOutputLock = g_stOutputLockStore.fn_xBuild();
// The tables' memory is given back when the process ends or the library holding this layer
// is unloaded, once no device is open (stShutAtExit).
PLT_stLasting<std::vector<stDevice>> g_a_stDevicesStore;
std::vector<stDevice> &g_a_stDevices = g_a_stDevicesStore.fn_xBuild();
PLT_stLasting<std::vector<PLT_stWaveOut *>> g_a_p_stOpenStore;
std::vector<PLT_stWaveOut *> &g_a_p_stOpen = g_a_p_stOpenStore.fn_xBuild();
uint32_t g_ulCardMaster = 127;
uint32_t g_ulSystemLevel = 65535;

bool g_bOutputChosen = false;
// The choice came from PLT_fn_vSelectAudioOutput: it outlives a shut output, while a
// choice read from the environment is read again at the next start.
bool g_bOutputSelected = false;
PLT_eAudioOutput g_eOutput = PLT_eAudioNull;
std::string g_szCapturePath;
bool g_bOutputRunning = false;
std::thread g_stPaceThread;
std::atomic<bool> g_bPaceStop{false};
SDL_AudioDeviceID g_ulSdlDevice = 0;
const PLT_stSdlLibrary *g_p_stSdl; // set once the library is loaded
int g_iCaptureFd = -1;
std::atomic<uint64_t> g_ullFramesOut{0};

bool g_bCardAdded = false;
void fn_vEnsureDevices() {
  if (g_a_stDevices.empty()) g_a_stDevices.push_back({"Zarn wave output", 65535, 65535, 0, 65535, nullptr});
  // The card's voices follow the system output (once; tests may clear them).
  if (!g_bCardAdded) {
    g_bCardAdded = true;
    PLT_fn_vCardAddDevices();
  }
}

bool fn_bValid(PLT_tdhWaveOut hWave) {
  return hWave && std::find(g_a_p_stOpen.begin(), g_a_p_stOpen.end(), hWave) != g_a_p_stOpen.end();
}

void fn_vDeliver(const std::vector<stDone> &a_stDone) {
  for (const stDone &st : a_stDone) {
    if (st.p_stQueue)
      PLT_fn_bPostQueueMessage(st.p_stQueue, PLT_C_ulMsgWomDone, (uintptr_t)st.p_stWave, (intptr_t)st.p_stHeader);
    else if (st.p_fnCallback) st.p_fnCallback(st.p_stWave, PLT_C_ulMsgWomDone, st.ulInstance, st.p_stHeader);
  }
}

void fn_vPopHead(PLT_stWaveOut *p_stWave, std::vector<stDone> &a_stDone) {
  PLT_stWaveHeader *p_stHeader = p_stWave->p_stHead;
  p_stWave->p_stHead = p_stHeader->p_stNext;
  if (!p_stWave->p_stHead) p_stWave->p_stTail = nullptr;
  p_stWave->ulQueued--;
  p_stHeader->p_stNext = nullptr;
  // Mend: the done bit is published with release order, for readers outside the lock.
  std::atomic_ref<uint32_t>(p_stHeader->ulFlags)
      .store((p_stHeader->ulFlags & ~PLT_C_ulWhdrInQueue) | PLT_C_ulWhdrDone, std::memory_order_release);
  a_stDone.push_back({p_stWave, p_stHeader, p_stWave->p_stQueue, p_stWave->p_fnCallback, p_stWave->ulInstance});
}

uint32_t fn_ulFrameBytes(const PLT_stWaveFormat &st) { return (uint32_t)st.uwChannels * st.uwBitsPerSample / 8; }

int32_t fn_lSample(const char *p_c, uint16_t uwBits) {
  if (uwBits == 8) return ((int32_t)(uint8_t)p_c[0] - 128) << 8;
  int16_t sw;
  memcpy(&sw, p_c, 2);
  return sw;
}

// Adds ulFrames output frames of one device to the accumulators.
void fn_vMixDevice(PLT_stWaveOut *p_stWave, int32_t *a_lAcc, uint32_t ulFrames, std::vector<stDone> &a_stDone) {
  if (p_stWave->bPaused) return;
  const stDevice &stDev = g_a_stDevices[p_stWave->ulDevice];
  uint32_t ulRate = stDev.ulRate ? stDev.ulRate : p_stWave->stFormat.ulSamplesPerSec;
  uint64_t ullStep = ((uint64_t)ulRate << 16) / PLT_C_ulAudioOutputRate;
  if (ullStep == 0) ullStep = 1;
  bool bCard = p_stWave->ulDevice != 0;
  int64_t llLeft = bCard ? (int64_t)stDev.ulLeft * g_ulCardMaster / 127 : 65536;
  int64_t llRight = bCard ? (int64_t)stDev.ulRight * g_ulCardMaster / 127 : 65536;
  if (!bCard && g_ulSystemLevel < 65535) llLeft = llRight = g_ulSystemLevel;
  uint32_t ulBytes = fn_ulFrameBytes(p_stWave->stFormat);
  // Moves past headers played through (loops go round); true while a header has data.
  auto fn_bHeaderReady = [&]() {
    while (p_stWave->p_stHead) {
      PLT_stWaveHeader *p_stHeader = p_stWave->p_stHead;
      uint64_t ullFrames = ulBytes ? p_stHeader->ulBufferLength / ulBytes : 0;
      if ((p_stWave->ullPos >> 16) < ullFrames) return true;
      p_stWave->ullFramesDone += ullFrames;
      p_stWave->ullPos = ullFrames ? p_stWave->ullPos - (ullFrames << 16) : 0;
      bool bLoop = (p_stHeader->ulFlags & PLT_C_ulWhdrBeginLoop) && (p_stHeader->ulFlags & PLT_C_ulWhdrEndLoop);
      if (bLoop && ullFrames && (p_stHeader->ulLoopsLeft == 0xFFFFFFFFu || p_stHeader->ulLoopsLeft > 1)) {
        if (p_stHeader->ulLoopsLeft != 0xFFFFFFFFu) p_stHeader->ulLoopsLeft--;
        continue;
      }
      p_stWave->ullPos = 0;
      fn_vPopHead(p_stWave, a_stDone);
    }
    return false;
  };
  uint32_t ulFrame = 0;
  while (ulFrame < ulFrames && fn_bHeaderReady()) {
    PLT_stWaveHeader *p_stHeader = p_stWave->p_stHead;
    uint64_t ullIndex = p_stWave->ullPos >> 16;
    const char *p_c = p_stHeader->p_cData + ullIndex * ulBytes;
    int32_t lLeft = fn_lSample(p_c, p_stWave->stFormat.uwBitsPerSample);
    int32_t lRight = p_stWave->stFormat.uwChannels == 2
                         ? fn_lSample(p_c + p_stWave->stFormat.uwBitsPerSample / 8, p_stWave->stFormat.uwBitsPerSample)
                         : lLeft;
    if (bCard) {
      // The distance value dulls far voices: a one-pole low-pass of that weight.
      int64_t llW = stDev.ulFilter;
      p_stWave->lFilterLeft += (int32_t)(((int64_t)(lLeft - p_stWave->lFilterLeft) * llW) / 65535);
      p_stWave->lFilterRight += (int32_t)(((int64_t)(lRight - p_stWave->lFilterRight) * llW) / 65535);
      lLeft = p_stWave->lFilterLeft;
      lRight = p_stWave->lFilterRight;
    }
    a_lAcc[2 * ulFrame] += (int32_t)((lLeft * llLeft) >> 16);
    a_lAcc[2 * ulFrame + 1] += (int32_t)((lRight * llRight) >> 16);
    p_stWave->ullPos += ullStep;
    ulFrame++;
  }
  fn_bHeaderReady(); // a header played to its end returns now, not at the next pull
}

int16_t fn_swSaturate(int32_t l) { return (int16_t)std::clamp(l, -32768, 32767); }

void fn_vCaptureWrite(const int16_t *p_sw, uint32_t ulFrames);

// Mixes the next ulFrames output frames of every open device into p_swOut.
void fn_vProduce(int16_t *p_swOut, uint32_t ulFrames) {
  std::vector<int32_t> a_lAcc(2 * (size_t)ulFrames, 0);
  std::vector<stDone> a_stDone;
  std::lock_guard<std::recursive_mutex> stDeliver(g_stDeliverLock);
  {
    std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
    for (PLT_stWaveOut *p_stWave : g_a_p_stOpen) fn_vMixDevice(p_stWave, a_lAcc.data(), ulFrames, a_stDone);
  }
  for (size_t i = 0; i < a_lAcc.size(); i++) p_swOut[i] = fn_swSaturate(a_lAcc[i]);
  g_ullFramesOut += ulFrames;
  if (g_eOutput == PLT_eAudioCapture) fn_vCaptureWrite(p_swOut, ulFrames);
  fn_vDeliver(a_stDone);
}

void fn_vPutU32(unsigned char *p_uc, uint32_t ul) {
  for (int i = 0; i < 4; i++) p_uc[i] = (unsigned char)(ul >> (8 * i));
}

constexpr off_t C_lCaptureHeader = 44;

bool fn_bWriteAt(int iFd, const unsigned char *p_uc, size_t ulSize, off_t lAt) {
  while (ulSize > 0) {
    ssize_t lDone = pwrite(iFd, p_uc, ulSize, lAt);
    if (lDone < 0 && errno == EINTR) continue;
    if (lDone <= 0) {
      if (lDone == 0) errno = EIO;
      return false;
    }
    p_uc += lDone;
    ulSize -= (size_t)lDone;
    lAt += lDone;
  }
  return true;
}

// Keeps the RIFF sizes those of the file, so it is valid whenever the process stops. False
// when the header cannot be written.
bool fn_bCaptureHeader(int iFd, off_t lFileSize) {
  unsigned char a_ucHeader[44] = {'R', 'I', 'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V', 'E', 'f', 'm',
                                  't', ' ', 16,  0,   0, 0, 1,  0, 2,   0,   0,   0,   0,   0,
                                  0,   0,   0,   0,   4, 0, 16, 0, 'd', 'a', 't', 'a'};
  uint32_t ulData = (uint32_t)std::max<off_t>(0, lFileSize - C_lCaptureHeader);
  fn_vPutU32(a_ucHeader + 4, 36 + ulData);
  fn_vPutU32(a_ucHeader + 24, PLT_C_ulAudioOutputRate);
  fn_vPutU32(a_ucHeader + 28, PLT_C_ulAudioOutputRate * 4);
  fn_vPutU32(a_ucHeader + 40, ulData);
  return fn_bWriteAt(iFd, a_ucHeader, sizeof a_ucHeader, 0);
}

// A capture the disk does not take (full) is removed, never left cut or without its header:
// said once, and the sound plays on without it.
void fn_vCaptureLost() {
  const int iError = errno != 0 ? errno : EIO;
  fprintf(stderr, "%s: cannot write the sound capture %s: %s\n", program_invocation_short_name, g_szCapturePath.c_str(),
          strerror(iError));
  unlink(g_szCapturePath.c_str());
  close(g_iCaptureFd);
  g_iCaptureFd = -1;
}

// Every copy of this layer in the process (the program's and each driver library's) writes
// the one capture file: whoever opens it while another copy holds it open appends to it.
bool fn_bOpenElsewhereInProcess(const std::string &szPath) {
  struct stat stFile {};
  if (stat(szPath.c_str(), &stFile) != 0) return false;
  DIR *p_stDir = opendir("/proc/self/fd");
  if (!p_stDir) return false;
  bool bFound = false;
  while (dirent *p_stEntry = readdir(p_stDir)) {
    char *p_cEnd = nullptr;
    long lFd = strtol(p_stEntry->d_name, &p_cEnd, 10);
    struct stat stFd {};
    if (*p_cEnd != '\0' || p_cEnd == p_stEntry->d_name || lFd == dirfd(p_stDir)) continue;
    if (fstat((int)lFd, &stFd) == 0 && stFd.st_dev == stFile.st_dev && stFd.st_ino == stFile.st_ino) bFound = true;
  }
  closedir(p_stDir);
  return bFound;
}

// Mend: one capture per process, shared by every copy of the output, instead of each copy
// truncating the file and writing over the others' blocks.
void fn_vCaptureOpen() {
  bool bShared = fn_bOpenElsewhereInProcess(g_szCapturePath);
  g_iCaptureFd = open(g_szCapturePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (bShared ? 0 : O_TRUNC), 0644);
  if (g_iCaptureFd < 0) {
    fprintf(stderr, "%s: cannot write the sound capture %s: %s\n", program_invocation_short_name,
            g_szCapturePath.c_str(), strerror(errno));
    return;
  }
  flock(g_iCaptureFd, LOCK_EX);
  off_t lSize = lseek(g_iCaptureFd, 0, SEEK_END);
  const bool bOk = lSize >= C_lCaptureHeader || fn_bCaptureHeader(g_iCaptureFd, C_lCaptureHeader);
  flock(g_iCaptureFd, LOCK_UN);
  if (!bOk) fn_vCaptureLost();
}

// Appends the blocks at the file's end, under the file's lock, so the copies' blocks
// follow one another in the order they were played.
void fn_vCaptureWrite(const int16_t *p_sw, uint32_t ulFrames) {
  if (g_iCaptureFd < 0) return;
  std::vector<unsigned char> a_uc(4 * (size_t)ulFrames);
  for (size_t i = 0; i < 2 * (size_t)ulFrames; i++) {
    a_uc[2 * i] = (unsigned char)((uint16_t)p_sw[i] & 0xFF);
    a_uc[2 * i + 1] = (unsigned char)((uint16_t)p_sw[i] >> 8);
  }
  flock(g_iCaptureFd, LOCK_EX);
  off_t lSize = std::max<off_t>(lseek(g_iCaptureFd, 0, SEEK_END), C_lCaptureHeader);
  const bool bOk = fn_bWriteAt(g_iCaptureFd, a_uc.data(), a_uc.size(), lSize) &&
                   fn_bCaptureHeader(g_iCaptureFd, lSize + (off_t)a_uc.size());
  flock(g_iCaptureFd, LOCK_UN);
  if (!bOk) fn_vCaptureLost();
}

// Nothing to produce: no device is open, or a system device is open with nothing queued.
bool fn_bSystemStarved() {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  bool bSystem = false;
  for (PLT_stWaveOut *p_stWave : g_a_p_stOpen)
    if (p_stWave->ulDevice == 0) {
      if (p_stWave->p_stHead && !p_stWave->bPaused) return false;
      bSystem = true;
    }
  // Mend: an output with no device open writes nothing, so a copy that has finished (the
  // video's) does not fill the capture with silence between another copy's blocks.
  return bSystem || g_a_p_stOpen.empty();
}

void fn_vPaceThread() {
  using stClock = std::chrono::steady_clock;
  auto stNext = stClock::now();
  int16_t a_swBlock[2 * C_ulTickFrames];
  while (!g_bPaceStop) {
    // A system device that is open but has nothing queued holds the output back, as a
    // real device waits for data: the capture stays aligned with the blocks it is given.
    // With no device open the output is idle.
    if (!fn_bSystemStarved()) fn_vProduce(a_swBlock, C_ulTickFrames);
    stNext += std::chrono::microseconds(1000000ull * C_ulTickFrames / PLT_C_ulAudioOutputRate);
    auto stNow = stClock::now();
    if (stNext < stNow - std::chrono::milliseconds(200)) stNext = stNow; // a long stall is not caught up
    std::this_thread::sleep_until(stNext);
  }
}

void fn_vSdlCallback(void *, Uint8 *p_ucStream, int iLen) { fn_vProduce((int16_t *)p_ucStream, (uint32_t)iLen / 4); }

void fn_vChooseOutput() {
  if (g_bOutputChosen) return;
  g_bOutputChosen = true;
  const char *szEnv = getenv("ZARN_AUDIO");
  std::string sz = szEnv ? szEnv : "";
  if (sz == "sdl") g_eOutput = PLT_eAudioSdl;
  else if (sz == "null") g_eOutput = PLT_eAudioNull;
  else if (sz == "capture") g_eOutput = PLT_eAudioCapture;
  else if (sz == "manual") g_eOutput = PLT_eAudioManual;
  else g_eOutput = PLT_fn_eGetBackend() == PLT_eBackendSdl ? PLT_eAudioSdl : PLT_eAudioNull;
  const char *szPath = getenv("ZARN_AUDIO_CAPTURE");
  g_szCapturePath = szPath ? szPath : "zarn_audio.wav";
}

// The system's sound library prints its own lines on stderr while a device is looked for;
// while the output opens they are dropped (the failure is said once, in our words). Its error
// hook is reached by name, and given back once the open is over: this layer may be in a
// driver library that is unloaded later.
typedef void (*tdpfnAlsaErrorHook)(const char *, int, const char *, int, const char *, ...);
typedef int (*tdpfnSetAlsaErrorHook)(tdpfnAlsaErrorHook);
void fn_vDropAlsaLine(const char *, int, const char *, int, const char *, ...) {}

tdpfnSetAlsaErrorHook fn_p_fnAlsaHookSetter() {
  static void *s_p_vAlsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  return s_p_vAlsa ? reinterpret_cast<tdpfnSetAlsaErrorHook>(dlsym(s_p_vAlsa, "snd_lib_error_set_handler")) : nullptr;
}

// The copies of this layer in the program and in its driver libraries share the environment:
// once one has found no system output, the others do not look again (nor say it again).
constexpr const char *C_szNoOutputMark = "ZARN_AUDIO_NO_SYSTEM_OUTPUT";

// Mend: started outside g_stLock (the open held it while SDL took its device lock, the
// reverse of SDL's callback: a deadlock).
void fn_vStartOutput() {
  std::lock_guard<std::mutex> stOutput(g_stOutputLock);
  {
    std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
    fn_vChooseOutput();
    if (g_bOutputRunning) return;
    g_bOutputRunning = true;
    if (g_eOutput == PLT_eAudioSdl && getenv(C_szNoOutputMark)) g_eOutput = PLT_eAudioNull;
  }
  if (g_eOutput == PLT_eAudioSdl) {
    g_p_stSdl = PLT_fn_p_stSdlLibrary();
    const tdpfnSetAlsaErrorHook p_fnSetHook = g_p_stSdl ? fn_p_fnAlsaHookSetter() : nullptr;
    if (p_fnSetHook) p_fnSetHook(fn_vDropAlsaLine);
    bool bOpen = false;
    if (g_p_stSdl && g_p_stSdl->SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec stWant{}, stHave{};
      stWant.freq = (int)PLT_C_ulAudioOutputRate;
      stWant.format = AUDIO_S16SYS;
      stWant.channels = 2;
      stWant.samples = 512;
      stWant.callback = fn_vSdlCallback;
      g_ulSdlDevice = g_p_stSdl->SDL_OpenAudioDevice(nullptr, 0, &stWant, &stHave, 0);
      bOpen = g_ulSdlDevice != 0;
      if (!bOpen) g_p_stSdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (p_fnSetHook) p_fnSetHook(nullptr);
    if (bOpen) {
      g_p_stSdl->SDL_PauseAudioDevice(g_ulSdlDevice, 0);
      return;
    }
    // Mend: one line, once per process, says that the program runs without sound and why.
    const std::string sWhy = g_p_stSdl ? g_p_stSdl->SDL_GetError() : "the SDL2 library is missing";
    fprintf(stderr, "%s: running without sound: no system sound output (%s); the sound is paced and dropped\n",
            program_invocation_short_name, sWhy.c_str());
    setenv(C_szNoOutputMark, sWhy.c_str(), 1);
    std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
    g_eOutput = PLT_eAudioNull;
  }
  if (g_eOutput == PLT_eAudioCapture) fn_vCaptureOpen();
  if (g_eOutput != PLT_eAudioManual) {
    g_bPaceStop = false;
    g_stPaceThread = std::thread(fn_vPaceThread);
  }
}

struct stShutAtExit {
  ~stShutAtExit() {
    PLT_fn_vShutAudioOutput();
    std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
    if (!g_a_p_stOpen.empty()) return; // a device still open may still be played
    std::vector<stDevice>().swap(g_a_stDevices);
    std::vector<PLT_stWaveOut *>().swap(g_a_p_stOpen);
    g_bCardAdded = false;
  }
} g_stShutAtExit;

} // namespace

bool PLT_fn_bWaveHeaderDone(const PLT_stWaveHeader *p_stHeader) {
  if (!p_stHeader) return false;
  return std::atomic_ref<uint32_t>(const_cast<PLT_stWaveHeader *>(p_stHeader)->ulFlags)
             .load(std::memory_order_acquire) &
         PLT_C_ulWhdrDone;
}

uint32_t PLT_fn_ulWaveOutGetNumDevs() {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  fn_vEnsureDevices();
  return (uint32_t)g_a_stDevices.size();
}

bool PLT_fn_bWaveOutGetDevName(uint32_t ulDevice, char *szName, size_t ulSize) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  fn_vEnsureDevices();
  if (ulDevice == PLT_C_ulWaveMapper) ulDevice = 0;
  if (ulDevice >= g_a_stDevices.size() || !szName || ulSize == 0) return false;
  snprintf(szName, ulSize, "%s", g_a_stDevices[ulDevice].szName.c_str());
  return true;
}

namespace {
int32_t fn_lOpenDevice(PLT_tdhWaveOut *p_hWave, uint32_t ulDevice, const PLT_stWaveFormat *p_stFormat,
                       PLT_stMsgQueue *p_stQueue, PLT_tdpfnWaveCallback p_fnCallback, uintptr_t ulInstance) {
  if (!p_hWave || !p_stFormat) return PLT_C_lWaveInvalidParam;
  *p_hWave = nullptr;
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  fn_vEnsureDevices();
  if (ulDevice == PLT_C_ulWaveMapper) ulDevice = 0;
  if (ulDevice >= g_a_stDevices.size()) return PLT_C_lWaveBadDevice;
  const PLT_stWaveFormat &st = *p_stFormat;
  if (st.uwFormatTag != PLT_C_uwWaveFormatPcm || (st.uwBitsPerSample != 8 && st.uwBitsPerSample != 16) ||
      (st.uwChannels != 1 && st.uwChannels != 2) || st.ulSamplesPerSec < 1000 || st.ulSamplesPerSec > 192000)
    return PLT_C_lWaveBadFormat;
  if (ulDevice != 0 && g_a_stDevices[ulDevice].p_stOpen) return PLT_C_lWaveAllocated;
  PLT_stWaveOut *p_stWave = new PLT_stWaveOut{};
  p_stWave->ulDevice = ulDevice;
  p_stWave->stFormat = st;
  p_stWave->p_stQueue = p_stQueue;
  p_stWave->p_fnCallback = p_fnCallback;
  p_stWave->ulInstance = ulInstance;
  if (ulDevice != 0) g_a_stDevices[ulDevice].p_stOpen = p_stWave;
  g_a_p_stOpen.push_back(p_stWave);
  *p_hWave = p_stWave;
  return PLT_C_lWaveNoError;
}
} // namespace

int32_t PLT_fn_lWaveOutOpen(PLT_tdhWaveOut *p_hWave, uint32_t ulDevice, const PLT_stWaveFormat *p_stFormat,
                            PLT_stMsgQueue *p_stQueue, PLT_tdpfnWaveCallback p_fnCallback, uintptr_t ulInstance) {
  const int32_t lResult = fn_lOpenDevice(p_hWave, ulDevice, p_stFormat, p_stQueue, p_fnCallback, ulInstance);
  if (lResult == PLT_C_lWaveNoError) fn_vStartOutput(); // outside g_stLock
  return lResult;
}

int32_t PLT_fn_lWaveOutClose(PLT_tdhWaveOut hWave) {
  std::lock_guard<std::recursive_mutex> stDeliver(g_stDeliverLock);
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  if (!fn_bValid(hWave)) return PLT_C_lWaveInvalidHandle;
  if (hWave->p_stHead) return PLT_C_lWaveStillPlaying;
  if (hWave->ulDevice != 0 && hWave->ulDevice < g_a_stDevices.size()) g_a_stDevices[hWave->ulDevice].p_stOpen = nullptr;
  g_a_p_stOpen.erase(std::find(g_a_p_stOpen.begin(), g_a_p_stOpen.end(), hWave));
  delete hWave;
  return PLT_C_lWaveNoError;
}

int32_t PLT_fn_lWaveOutPrepareHeader(PLT_tdhWaveOut hWave, PLT_stWaveHeader *p_stHeader) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  if (!fn_bValid(hWave)) return PLT_C_lWaveInvalidHandle;
  if (!p_stHeader || (!p_stHeader->p_cData && p_stHeader->ulBufferLength)) return PLT_C_lWaveInvalidParam;
  p_stHeader->ulFlags |= PLT_C_ulWhdrPrepared;
  return PLT_C_lWaveNoError;
}

int32_t PLT_fn_lWaveOutUnprepareHeader(PLT_tdhWaveOut hWave, PLT_stWaveHeader *p_stHeader) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  if (!fn_bValid(hWave)) return PLT_C_lWaveInvalidHandle;
  if (!p_stHeader) return PLT_C_lWaveInvalidParam;
  if (p_stHeader->ulFlags & PLT_C_ulWhdrInQueue) return PLT_C_lWaveStillPlaying;
  p_stHeader->ulFlags &= ~PLT_C_ulWhdrPrepared;
  return PLT_C_lWaveNoError;
}

int32_t PLT_fn_lWaveOutWrite(PLT_tdhWaveOut hWave, PLT_stWaveHeader *p_stHeader) {
  {
    std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
    if (!fn_bValid(hWave)) return PLT_C_lWaveInvalidHandle;
    if (!p_stHeader) return PLT_C_lWaveInvalidParam;
    if (!(p_stHeader->ulFlags & PLT_C_ulWhdrPrepared)) return PLT_C_lWaveUnprepared;
    if (p_stHeader->ulFlags & PLT_C_ulWhdrInQueue) return PLT_C_lWaveStillPlaying;
    p_stHeader->ulFlags = (p_stHeader->ulFlags & ~PLT_C_ulWhdrDone) | PLT_C_ulWhdrInQueue;
    p_stHeader->p_stNext = nullptr;
    p_stHeader->ulPlayed = 0;
    p_stHeader->ulLoopsLeft = p_stHeader->ulLoops;
    if (hWave->p_stTail) hWave->p_stTail->p_stNext = p_stHeader;
    else hWave->p_stHead = p_stHeader;
    hWave->p_stTail = p_stHeader;
    hWave->ulQueued++;
  }
  {
    std::lock_guard<std::mutex> stQueued(g_stQueuedLock);
    g_ullQueuedCount++;
  }
  g_stQueued.notify_all();
  return PLT_C_lWaveNoError;
}

int32_t PLT_fn_lWaveOutReset(PLT_tdhWaveOut hWave) {
  std::vector<stDone> a_stDone;
  std::lock_guard<std::recursive_mutex> stDeliver(g_stDeliverLock);
  {
    std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
    if (!fn_bValid(hWave)) return PLT_C_lWaveInvalidHandle;
    while (hWave->p_stHead) fn_vPopHead(hWave, a_stDone);
    hWave->ullPos = 0;
    hWave->ullFramesDone = 0;
    hWave->bPaused = false;
  }
  fn_vDeliver(a_stDone);
  return PLT_C_lWaveNoError;
}

int32_t PLT_fn_lWaveOutPause(PLT_tdhWaveOut hWave) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  if (!fn_bValid(hWave)) return PLT_C_lWaveInvalidHandle;
  hWave->bPaused = true;
  return PLT_C_lWaveNoError;
}

int32_t PLT_fn_lWaveOutRestart(PLT_tdhWaveOut hWave) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  if (!fn_bValid(hWave)) return PLT_C_lWaveInvalidHandle;
  hWave->bPaused = false;
  return PLT_C_lWaveNoError;
}

int32_t PLT_fn_lWaveOutGetPosition(PLT_tdhWaveOut hWave, uint32_t *p_ulBytes) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  if (!fn_bValid(hWave)) return PLT_C_lWaveInvalidHandle;
  if (!p_ulBytes) return PLT_C_lWaveInvalidParam;
  uint64_t ullFrames = hWave->ullFramesDone + (hWave->p_stHead ? hWave->ullPos >> 16 : 0);
  *p_ulBytes = (uint32_t)(ullFrames * fn_ulFrameBytes(hWave->stFormat));
  return PLT_C_lWaveNoError;
}

int32_t PLT_fn_lWaveOutGetErrorText(int32_t lError, char *szText, size_t ulSize) {
  if (!szText || ulSize == 0) return PLT_C_lWaveInvalidParam;
  const char *sz = "unknown wave output error";
  switch (lError) {
  case PLT_C_lWaveNoError: sz = "no error"; break;
  case PLT_C_lWaveBadDevice: sz = "no such wave output device"; break;
  case PLT_C_lWaveAllocated: sz = "the device is in use"; break;
  case PLT_C_lWaveInvalidHandle: sz = "invalid wave output handle"; break;
  case PLT_C_lWaveInvalidParam: sz = "invalid parameter"; break;
  case PLT_C_lWaveBadFormat: sz = "unsupported wave format"; break;
  case PLT_C_lWaveStillPlaying: sz = "headers are still queued"; break;
  case PLT_C_lWaveUnprepared: sz = "header not prepared"; break;
  }
  snprintf(szText, ulSize, "%s", sz);
  return PLT_C_lWaveNoError;
}

uint32_t PLT_fn_ulWaveOutQueuedHeaders(PLT_tdhWaveOut hWave) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  return fn_bValid(hWave) ? hWave->ulQueued : 0;
}

void PLT_fn_vSelectAudioOutput(PLT_eAudioOutput eOutput, const char *szCapturePath) {
  {
    std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
    if (!g_a_p_stOpen.empty()) return;
  }
  // Mend: the output stops outside g_stLock (closing SDL's device waits for its callback,
  // which takes that lock).
  PLT_fn_vShutAudioOutput();
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  g_bOutputChosen = true;
  g_bOutputSelected = true;
  g_eOutput = eOutput;
  g_szCapturePath = szCapturePath ? szCapturePath : "zarn_audio.wav";
}

PLT_eAudioOutput PLT_fn_eGetAudioOutput() {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  fn_vChooseOutput();
  return g_eOutput;
}

bool PLT_fn_bAudioPullManual(int16_t *p_swFrames, uint32_t ulFrames, uint32_t ulTimeoutMs) {
  auto fn_bEnough = [ulFrames] {
    std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
    for (PLT_stWaveOut *p_stWave : g_a_p_stOpen) {
      if (p_stWave->ulDevice != 0) continue;
      uint64_t ullFrames = 0;
      uint32_t ulBytes = fn_ulFrameBytes(p_stWave->stFormat);
      for (PLT_stWaveHeader *p = p_stWave->p_stHead; p; p = p->p_stNext) ullFrames += p->ulBufferLength / ulBytes;
      uint64_t ullUsed = p_stWave->ullPos >> 16;
      if (ullFrames - std::min(ullFrames, ullUsed) >= ulFrames) return true;
    }
    return false;
  };
  // The count is read before each look at the queues: a header queued after the look
  // changes it, and the wait ends at once.
  const auto stEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ulTimeoutMs);
  bool bEnough = false;
  for (;;) {
    uint64_t ullSeen;
    {
      std::lock_guard<std::mutex> stQueued(g_stQueuedLock);
      ullSeen = g_ullQueuedCount;
    }
    bEnough = fn_bEnough();
    if (bEnough) break;
    std::unique_lock<std::mutex> stQueued(g_stQueuedLock);
    if (!g_stQueued.wait_until(stQueued, stEnd, [ullSeen] { return g_ullQueuedCount != ullSeen; })) {
      stQueued.unlock();
      bEnough = fn_bEnough(); // one last look when the time is up
      break;
    }
  }
  fn_vProduce(p_swFrames, ulFrames);
  return bEnough;
}

uint64_t PLT_fn_ullAudioFramesOut() { return g_ullFramesOut; }

void PLT_fn_vShutAudioOutput() {
  std::lock_guard<std::mutex> stOutput(g_stOutputLock);
  if (g_stPaceThread.joinable()) {
    g_bPaceStop = true;
    g_stPaceThread.join();
  }
  SDL_AudioDeviceID ulSdlDevice = 0;
  {
    std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
    ulSdlDevice = g_ulSdlDevice;
    g_ulSdlDevice = 0;
  }
  // Closing waits for a callback under way, which takes the lock: never close holding it.
  if (ulSdlDevice) {
    g_p_stSdl->SDL_CloseAudioDevice(ulSdlDevice);
    g_p_stSdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  if (g_iCaptureFd >= 0) {
    close(g_iCaptureFd);
    g_iCaptureFd = -1;
  }
  g_bOutputRunning = false;
  if (!g_bOutputSelected) g_bOutputChosen = false;
}

void PLT_fn_vWaveOutSetVoiceMix(uint32_t ulDevice, uint32_t ulLeft, uint32_t ulRight, uint32_t ulRate,
                                uint32_t ulFilter) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  fn_vEnsureDevices();
  if (ulDevice == 0 || ulDevice >= g_a_stDevices.size()) return;
  stDevice &st = g_a_stDevices[ulDevice];
  st.ulLeft = std::min(ulLeft, 65535u);
  st.ulRight = std::min(ulRight, 65535u);
  st.ulRate = ulRate;
  st.ulFilter = std::min(ulFilter, 65535u);
}

void PLT_fn_vWaveOutSetSystemLevel(uint32_t ulLevel) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  g_ulSystemLevel = std::min(ulLevel, 65535u);
}

void PLT_fn_vWaveOutSetCardMaster(uint32_t ulMaster) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  g_ulCardMaster = std::min(ulMaster, 127u);
}

uint32_t PLT_fn_ulWaveOutAddDevice(const char *szName) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  fn_vEnsureDevices();
  stDevice st;
  st.szName = szName ? szName : "";
  st.ulLeft = st.ulRight = 0; // a hardware voice is silent until the card sets its levels
  g_a_stDevices.push_back(st);
  return (uint32_t)g_a_stDevices.size() - 1;
}

void PLT_fn_vWaveOutClearDevices() {
  std::lock_guard<std::recursive_mutex> stGuard(g_stLock);
  fn_vEnsureDevices();
  for (size_t i = 1; i < g_a_stDevices.size(); i++)
    if (g_a_stDevices[i].p_stOpen) return; // never drop an open device
  g_a_stDevices.resize(1);
}
