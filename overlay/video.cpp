// The video player: opening, sound streaming, the frame loops, drawing, end, stop, abort,
// the credits over their picture bank.
#include "overlay/video.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "core/debugtools.h"
#include "core/error.h"
#include "core/input.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "menus/menu_devices.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_path.h"
#include "platform/plat_window.h"
#include "race/race_pending.h"

// Plays AVI files for the game, drawing each frame either into a 640x480 software window or into
// the Glide back buffer. A play operation opens the file, then runs a frame loop under a semaphore
// until it ends, pauses or is stopped; the loop is timed by the sound device, or by frame time
// when there is no sound. Ending keeps a late frame open for redraws until the stop operation
// releases it. Pause and abort may come from another thread: they set atomic flags the loop polls,
// then take the semaphore before freeing what it uses.
stVideoPlayer g_stVideoPlayer;
// Exists from the start of a play operation until a stop or abort closes it. While it is null the
// take and give helpers skip the wait and the release, so code outside a playback can still call
// them.
std::atomic<PLT_stSemaphore *> g_hVideoSemaphore;
// 1 once the file and its streams are released. It starts at 1 so that an abort before the first
// video finds nothing to close.
std::atomic<int32_t> g_bVideoClosed{1};
// Nonzero draws through the software window surface; zero writes straight into the Glide frame
// buffer, and the caller then swaps.
uint8_t g_ucVideoGdiMode;
uint8_t g_ucVideoDrawMode = 1;
const char *const g_a_szVideoAudioLanguage[NB_VIDEO_LANGUAGES] = {"English", "French", "German", "Italian", "Spanish"};
// Indexed like the language table above. The chosen stream's value is added to the buffer unit
// when the file is interleaved.
const int32_t g_a_lVideoAudioPad[NB_VIDEO_LANGUAGES] = {3, 1, 3, 1, 3};
// Optional hook, called with the frame number after a frame has been drawn; null when nobody
// listens.
void (*g_p_fnVideoFrameShown)(int32_t lFrame);

// Clearing this asks the frame loops to leave at their next pass; it does not wait for them.
std::atomic<int32_t> g_bVideoPlaying;
std::atomic<int32_t> g_bVideoPaused;
std::atomic<int32_t> g_bVideoOpen; // a finished video holds its last frame

namespace {

constexpr int32_t C_lWindowWidth = 640;
constexpr int32_t C_lWindowHeight = 480;
constexpr uint32_t C_ulMsgVideoSound = 0; // wParam of message 1076: the sound-busy warning
constexpr uint32_t C_ulMsgVideoCd = 1;    // the insert-CD prompt
// A sound device still at the position of the frame loop's entry after this long has stalled.
constexpr uint32_t C_ulSoundStallMs = 1000;

// Sized only while a video with overlays needs it. Empty means no surface, and the window drawing
// then stretches frames directly.
std::vector<uint32_t> g_v_ulOffscreen;
char g_szVideoDefaultFile[C_ulVideoNameSize];
// Play operations running on the game thread; an abort from the main thread leaves the
// semaphore to the last of them.
std::atomic<int32_t> g_lPlaysRunning;
// Goes up on each abort, so code that waits on a prompt can compare two readings and tell that an
// abort came in between.
std::atomic<uint32_t> g_ulAborts;

stVideoPlayer &V = g_stVideoPlayer;

// Waits without limit, so a caller that already holds the semaphore must not call this again: the
// count is 1 and the wait would not end.
void fn_vTake() {
  if (PLT_stSemaphore *p_st = g_hVideoSemaphore) PLT_fn_ulWaitSemaphore(p_st, PLT_C_ulInfinite);
}
void fn_vGive() {
  if (PLT_stSemaphore *p_st = g_hVideoSemaphore) PLT_fn_bReleaseSemaphore(p_st, 1);
}
// The exchange takes the handle out in one step, so two threads closing at once cannot both
// destroy it.
void fn_vCloseSemaphore() {
  if (PLT_stSemaphore *p_st = g_hVideoSemaphore.exchange(nullptr)) PLT_fn_vDestroySemaphore(p_st);
}
// Created with a count of 1 out of 1, which makes it a plain lock that is free at first. An
// existing one is kept.
void fn_vCreateSemaphore() {
  if (!g_hVideoSemaphore) g_hVideoSemaphore = PLT_fn_p_stCreateSemaphore("VIDEO", 1, 1);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue. For example 0xFF8040 gives 0xF800 | 0x0400
// | 0x0008 = 0xFC08.
uint16_t fn_uw565(uint32_t ulRgb) {
  return uint16_t(((ulRgb >> 16) & 0xF8) << 8 | ((ulRgb >> 8) & 0xFC) << 3 | (ulRgb & 0xFF) >> 3);
}

stVideoDc fn_stOffscreenDc() {
  if (g_v_ulOffscreen.empty()) return {0, 0, nullptr};
  return {C_lWindowWidth, C_lWindowHeight, g_v_ulOffscreen.data()};
}

// Walks all slots, not just the counted ones, and clears each handle so that a later close finds
// no stale one. A frame reader is closed before the stream it reads from.
void fn_vCloseStreams() {
  for (int32_t i = 0; i < NB_MAX_VIDEO_STREAMS; ++i) {
    PLT_fn_vAviStreamGetFrameClose(V.a_hFrameReader[i]);
    V.a_hFrameReader[i] = nullptr;
    PLT_fn_lAviStreamRelease(V.a_hStream[i]);
    V.a_hStream[i] = nullptr;
  }
  V.lStreamCount = 0;
  V.hAudioStream = nullptr;
}

// The held picture pointer came from the reader, so it is dropped together with it. This is
// separate from the stream slots because the held frame outlives them.
void fn_vCloseHeld() {
  PLT_fn_vAviStreamGetFrameClose(V.hHeldReader);
  V.hHeldReader = nullptr;
  V.p_ucHeldDib = nullptr;
  V.ulHeldDibSize = 0;
  PLT_fn_lAviStreamRelease(V.hHeldStream);
  V.hHeldStream = nullptr;
}

// Releases the file, twice when the first release leaves references.
void fn_vReleaseFile() {
  if (V.hFile && PLT_fn_lAviFileRelease(V.hFile) > 0) PLT_fn_lAviFileRelease(V.hFile);
  V.hFile = nullptr;
}

void fn_vBuildVideoPaths(const char *szName, char *szInstall, char *szCd) {
  fn_vBuildDataPaths(szName, szInstall, szCd, eDataKindVideo);
}

// An empty path or one that cannot be resolved gives null, the same result callers handle for a
// file that will not open.
PLT_tdhAviFile fn_hOpenAvi(const char *szPath) {
  char szResolved[PLT_C_ulMaxPath];
  if (!szPath[0] || !PLT_fn_bResolvePath(szPath, szResolved, sizeof szResolved)) return nullptr;
  return PLT_fn_hAviFileOpen(szResolved);
}

// Demonstration videos end on a press and release of the menu's inputs 4 or 5.
bool fn_bDemoInputEnds() {
  // Outside demonstration mode no input is polled and playback cannot be ended from here.
  if (!(g_ucRaceMode & C_ucRaceModeDemo)) return false;
  for (int32_t c = 0; c < 2; ++c)
    if (g_a_stPlayerControl[c].ucDeviceKind) g_a_stPlayerControl[c].bPresent = 1;
  fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  const bool bDown = fn_ucGetMenuInput(4) || fn_ucGetMenuInput(5);
  // The press is only remembered; playback ends when both inputs are up again. A key still held
  // from before the video therefore needs its release, not a second press.
  if (bDown && !V.bInputSeen) V.bInputSeen = 1;
  else if (V.bInputSeen && !bDown) {
    g_bVideoPlaying = 0;
    return true;
  }
  return false;
}

// Frame number for a time of the stream, the end (start + length) once past it.
int32_t fn_lFrameAtTime(PLT_tdhAviStream hStream, const PLT_stAviStreamInfo &stInfo, int32_t lTime) {
  // The end is one past the last frame, and the frame loops test for it to stop. For a stream
  // starting at 0 with 150 frames lasting 10 s, 9999 ms still maps to a frame while 10000 ms gives
  // 150.
  const int32_t lEnd = stInfo.lStart + stInfo.lLength;
  if (lTime >= PLT_fn_lAviStreamSampleToTime(hStream, lEnd)) return lEnd;
  return PLT_fn_lAviStreamTimeToSample(hStream, lTime);
}

void fn_vDrawFrame(const uint8_t *p_ucFrame, size_t ulSize) {
  if (g_ucVideoGdiMode) VID_fn_vDrawFrameGdi(p_ucFrame, ulSize);
  else VID_fn_vDrawFrameGlide(p_ucFrame, ulSize);
}

// Converts a DIB to RGB565 into a locked buffer at (lX, lY), cut to the screen.
void fn_vWriteDib565(const GrLfbInfo_t &stInfo, const stDibView &stView, int32_t lX, int32_t lY) {
  // Rows are found through the byte stride, since a locked buffer may have rows longer than the
  // visible width. With a 640 wide screen and a 400 wide picture at x = 320, columns 0 to 319 are
  // written; at x = -40 they start at 40.
  auto *p_ucBase = static_cast<uint8_t *>(stInfo.lfbPtr);
  // Mend: frames and pictures larger than the screen, or placed off it, are cut to it.
  const int32_t lX0 = std::max(0, -lX), lX1 = std::min(stView.lWidth, g_lScreenWidth - lX);
  const int32_t lY0 = std::max(0, -lY), lY1 = std::min(stView.lHeight, g_lScreenHeight - lY);
  for (int32_t y = lY0; y < lY1; ++y) {
    auto *p_uwRow = reinterpret_cast<uint16_t *>(p_ucBase + size_t(y + lY) * stInfo.strideInBytes);
    for (int32_t x = lX0; x < lX1; ++x) p_uwRow[x + lX] = fn_uw565(fn_ulDibPixel(stView, x, y));
  }
}

// Null when the index lies outside the bank or the entry holds no picture; callers then fall back
// to the brush or draw no background.
const stPictureBankEntry *fn_p_stCurrentPicture() {
  if (V.lPicture < 0 || V.lPicture >= g_lPictureBankCount) return nullptr;
  const stPictureBankEntry *p_st = &g_a_stPictureBank[V.lPicture];
  return p_st->p_ucDib ? p_st : nullptr;
}

} // namespace

void fn_vSetVideoDrawMode(uint8_t ucMode) { g_ucVideoDrawMode = ucMode; }

// A null name is stored as an empty one, and a long name is cut to the buffer.
void VID_fn_vSetDefaultVideo(const char *szFileName) {
  std::snprintf(g_szVideoDefaultFile, sizeof g_szVideoDefaultFile, "%s", szFileName ? szFileName : "");
}

// The window surface and its 16-bit copy are made by their first use (by either thread):
// most runs never draw a video, and zeroing 1.8 MB at start-up costs page faults.
stVideoDc VID_fn_stWindowDc() {
  static std::vector<uint32_t> s_v_ulWindow(size_t(C_lWindowWidth) * C_lWindowHeight);
  return {C_lWindowWidth, C_lWindowHeight, s_v_ulWindow.data()};
}

// Converts the whole surface on each call, whatever part of it changed, then hands the 16-bit copy
// to the board.
void VID_fn_vPresentWindow() {
  static std::vector<uint16_t> s_v_uwPresent(size_t(C_lWindowWidth) * C_lWindowHeight);
  const uint32_t *p_ulWindow = VID_fn_stWindowDc().p_ulPixels;
  for (size_t i = 0; i < s_v_uwPresent.size(); ++i) s_v_uwPresent[i] = fn_uw565(p_ulWindow[i]);
  BRD_fn_vPresentPicture(s_v_uwPresent.data(), C_lWindowWidth, C_lWindowHeight, C_lWindowWidth);
}

// Both play operations ask this first and return without opening the file when the codec is
// absent.
int32_t VID_fn_bHasIndeoCodec() { return PLT_fn_bAviCodecInstalled("IV41") ? 1 : 0; }

void VID_fn_vVideoDone() {}

// Has an effect only in window mode. The window rectangle holds edges, while the video and picture
// rectangles are used as left, top, width and height; they look alike here because the origin is
// 0. Setting the repaint flag makes the next drawn frame restore the background first.
void VID_fn_vGetVideoWindow() {
  if (!g_ucVideoGdiMode) return;
  V.bWindowDc = true;
  V.stWindowRect = {0, 0, C_lWindowWidth, C_lWindowHeight};
  V.stVideoDest = {0, 0, C_lWindowWidth, C_lWindowHeight};
  V.stPictureDest = {0, 0, C_lWindowWidth, C_lWindowHeight};
  V.bRepaint = 1;
}

long VID_fn_lShowVideoMessage(uint8_t ucMessage) {
  struct stTexts {
    const char *szLanguage, *szCd, *szSound, *szCaption;
  };
  static constexpr stTexts C_a_stTexts[] = {
      {"French", "Veuillez insérer le Cdrom de Tarvex.", "Driver son occupé : La vidéo sera jouée sans son.",
       " - Avertissement Tarvex - "},
      {"German", "Setzen Sie bitte die Tarvex CD-ROM ein.", "Sound Driver beschäftigt: Video wird ohne Sound gezeigt.",
       " - Tarvex Warnung - "},
      {"Italian", "Inserite il CD-ROM Tarvex.", "Driver suono occupato: Il video sara' senza suono.",
       " - Avvertimento Tarvex - "},
      {"Spanish", "Introduzca el Cdrom Tarvex.", "Driver de sonido ocupado : El video funcionara sin sonido.",
       " - Tarvex Advertenia - "},
      {"English", "Please insert Tarvex CD-ROM.", "Sound Driver Busy : \n Video will be played without sound.",
       " - Tarvex Warning - "}};
  // English is the last entry and the fallback when the language setting matches none of the
  // others.
  const stTexts *p_st = &C_a_stTexts[4];
  for (const stTexts &st : C_a_stTexts)
    if (!strcasecmp(g_szLanguage, st.szLanguage)) {
      p_st = &st;
      break;
    }
  // Message 1 is the CD prompt, the only one with a Cancel button. Cancelling asks the main window
  // to be destroyed; the result still goes back to the sender.
  if (ucMessage == 1) {
    const long lResult = PLT_fn_lMessageBox(g_hMainWindow, p_st->szCd, p_st->szCaption, MB_OKCANCEL | MB_ICONWARNING);
    if (lResult == IDCANCEL) PLT_fn_lSendMessage(g_hMainWindow, WM_DESTROY, 0, 0);
    return lResult;
  }
  return PLT_fn_lMessageBox(g_hMainWindow, p_st->szSound, p_st->szCaption, MB_OK | MB_ICONWARNING);
}

// ---- Opening ----

int32_t VID_fn_bOpenVideo(char *szFile) {
  // Tries the installed file, then the CD, then prompts and tries again until the file opens or
  // the prompt is given up. The caller holds the semaphore. Returns 1 with the streams, audio
  // choice and frame size set in the player, and 0 otherwise; the caller cleans up after a 0.
  char szInstall[C_ulSettingPathSize], szCd[C_ulSettingPathSize];
  fn_vBuildVideoPaths(szFile, szInstall, szCd);
  if (!strcasecmp(szFile, "introzarn.avi")) {
    fn_vBuildDataPaths("introcd.avi", nullptr, szCd, eDataKindVideo);
    if (!g_bIniConfiguration) {
      fn_vBuildDataPaths("introcd.avi", szInstall, nullptr, eDataKindVideo);
      // Writes into the caller's buffer. The new name is shorter than the one just matched, so it
      // fits, and later steps that use the name see the replacement.
      std::strcpy(szFile, "introcd.avi");
    }
  }
  PLT_tdhAviFile hFile = fn_hOpenAvi(szInstall);
  bool bFromCd = false;
  while (!hFile) {
    // A plain open tells a missing file from an unreadable one: a file that exists on the CD but
    // does not open as AVI ends the attempt instead of prompting forever.
    if (FILE *p_x = PLT_fn_p_xOpenFile(szCd, "rb")) {
      std::fclose(p_x);
      hFile = fn_hOpenAvi(szCd);
      if (!hFile) return 0;
      fn_szFindGameCdDrive();
      fn_vBuildVideoPaths(szFile, szInstall, szCd);
      bFromCd = true;
      break;
    }
    // Mend: with no window to answer the prompt, or once it was cancelled (the window is
    // going), the video is skipped so the game thread comes back.
    const uint32_t ulAborts = g_ulAborts;
    if (!g_hMainWindow) return 0;
    PLT_fn_lSendMessage(g_hMainWindow, C_ulMsgVideoMessage, C_ulMsgVideoCd, 0);
    if (g_ulAborts != ulAborts) return 0;
    fn_szFindGameCdDrive();
    fn_vBuildVideoPaths(szFile, szInstall, szCd);
    hFile = fn_hOpenAvi(szInstall);
  }
  if (bFromCd && g_hMainWindow) PLT_fn_lSendMessage(g_hMainWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
  V.hFile = hFile;
  // Mend: the name is cut to the player's field.
  std::snprintf(V.szFile, sizeof V.szFile, "%s", szFile);
  V.hAudioStream = nullptr;
  V.lAudioPad = g_a_lVideoAudioPad[0];
  V.lVideoIndex = -1;
  PLT_stAviFileInfo stFileInfo{};
  PLT_fn_bAviFileInfo(hFile, &stFileInfo);
  V.lStreamCount = 0;
  for (int32_t i = 0; i < NB_MAX_VIDEO_STREAMS; ++i) {
    // Collects streams of either kind in file order and stops at the first gap, so the count is
    // also the index after the last valid slot.
    PLT_tdhAviStream h = PLT_fn_hAviFileGetStream(hFile, 0, i);
    if (!h) break;
    V.a_hStream[i] = h;
    V.lStreamCount = i + 1;
  }
  // Counts audio streams only, because the language table is indexed by audio order and not by
  // stream number.
  int32_t lAudioOrdinal = 0;
  for (int32_t i = 0; i < V.lStreamCount; ++i) {
    PLT_stAviStreamInfo stInfo{};
    PLT_fn_bAviStreamInfo(V.a_hStream[i], &stInfo);
    if (stInfo.ulType == PLT_C_ulStreamTypeVideo) {
      V.a_hFrameReader[i] = PLT_fn_hAviStreamGetFrameOpen(V.a_hStream[i]);
      V.lVideoIndex = i;
    } else if (stInfo.ulType == PLT_C_ulStreamTypeAudio) {
      const int32_t lOrdinal = lAudioOrdinal++;
      // The first audio stream is the default, and a later one replaces it when its place in the
      // table matches the language. With German set and three audio streams, ordinal 2 matches and
      // brings pad 3; with only two, the first stream stays chosen.
      if (!V.hAudioStream) {
        V.hAudioStream = V.a_hStream[i];
        V.lAudioPad = g_a_lVideoAudioPad[0];
        // Mend: audio streams beyond the language table are never chosen by language.
      } else if (lOrdinal < NB_VIDEO_LANGUAGES && !strcasecmp(g_szLanguage, g_a_szVideoAudioLanguage[lOrdinal])) {
        V.hAudioStream = V.a_hStream[i];
        V.lAudioPad = g_a_lVideoAudioPad[lOrdinal];
      }
    }
  }
  // A second reference to the video stream, kept apart from the slots so that it survives their
  // closing and can supply the held frame at the end.
  V.hHeldStream = V.lVideoIndex >= 0 ? PLT_fn_hAviFileGetStream(hFile, 0, V.lVideoIndex) : nullptr;
  g_bVideoOpen = 0;
  g_bVideoPaused = 0;
  V.lPicture = 0;
  V.lCurrentStream = 0;
  // -1 means not set yet: the sound start replaces the first two with the stream's own bounds, and
  // the last marks that no buffer has met the end of the data.
  V.lReadSample = V.lEndSample = V.lLastBuffer = -1;
  V.lFrameWidth = V.lFrameHeight = 0;
  // This reader exists only to measure the first frame; both sizes stay 0 when it cannot be read.
  if (PLT_tdhAviFrameReader hReader = PLT_fn_hAviStreamGetFrameOpen(V.hHeldStream)) {
    size_t ulSize = 0;
    stDibView stView;
    const uint8_t *p_ucFirst = PLT_fn_p_ucAviStreamGetFrame(hReader, 0, &ulSize);
    if (fn_bDibView(p_ucFirst, ulSize, &stView)) {
      V.lFrameWidth = stView.lWidth;
      V.lFrameHeight = stView.lHeight;
    }
    PLT_fn_vAviStreamGetFrameClose(hReader);
  }
  // With a picture background the play operation sets up the window itself, after the pictures are
  // loaded.
  if (!V.bPictureBackground) VID_fn_vGetVideoWindow();
  return 1;
}

// Opens the output device and prepares the ring of buffers. A return of 0 sends the caller to the
// silent frame loop, so a missing or busy device does not stop the video.
int32_t VID_fn_bOpenVideoSound(PLT_tdhAviStream hStream) {
  PLT_stAviFileInfo stFileInfo{};
  PLT_stAviStreamInfo stInfo{};
  PLT_fn_bAviFileInfo(V.hFile, &stFileInfo);
  PLT_fn_bAviStreamInfo(hStream, &stInfo);
  V.ulSampleSize = stInfo.ulSampleSize;
  // The suggested size is capped at 1 MiB before the pad is added, so three units stay small: 3 x
  // (1048576 + 3) = 3145737 bytes, far inside 32 bits.
  V.lBufferUnit = (stFileInfo.ulFlags & PLT_C_ulAviFileInterleaved)
                      ? int32_t(std::min<uint32_t>(stInfo.ulSuggestedBufferSize, 1u << 20)) + V.lAudioPad
                      : C_lVideoDefaultUnit;
  // Mend: a unit that cannot hold one sample would never move the sound on.
  if (V.lBufferUnit < int32_t(V.ulSampleSize) || V.lBufferUnit <= 0) V.lBufferUnit = C_lVideoDefaultUnit;
  int32_t lFormatSize = 0;
  // The first call asks only for the size. A format block of any other size than the plain
  // structure is refused, which keeps the second read within the allocation.
  if (PLT_fn_lAviStreamReadFormat(hStream, nullptr, &lFormatSize) != 0 ||
      lFormatSize != int32_t(sizeof(PLT_stWaveFormat)))
    return 0;
  auto p_stFormat = std::make_unique<PLT_stWaveFormat>();
  PLT_fn_lAviStreamReadFormat(hStream, p_stFormat.get(), &lFormatSize);
  V.ulSamplesPerSec = p_stFormat->ulSamplesPerSec;
  V.ulAvgBytesPerSec = p_stFormat->ulAvgBytesPerSec;
  if (PLT_fn_lWaveOutOpen(&V.hWave, PLT_C_ulWaveMapper, p_stFormat.get(), nullptr, nullptr, 0) != PLT_C_lWaveNoError) {
    V.hWave = nullptr;
    if (g_hMainWindow) PLT_fn_lSendMessage(g_hMainWindow, C_ulMsgVideoMessage, C_ulMsgVideoSound, 0);
    return 0;
  }
  V.uwHeaderCount = 0;
  // Each buffer holds three units because the sound boost reads three at a time, and the boost can
  // be switched on while the video runs.
  const uint32_t ulLength = 3u * uint32_t(V.lBufferUnit);
  for (int32_t i = 0; i < NB_VIDEO_SOUND_BUFFERS; ++i) {
    PLT_stWaveHeader &stH = V.a_stHeader[i];
    std::memset(&stH, 0, sizeof stH);
    stH.p_cData = new char[ulLength + 8]();
    stH.ulBufferLength = ulLength;
    // A failed prepare ends the ring early; playback goes on with the buffers made so far. Only an
    // empty ring is fatal.
    if (PLT_fn_lWaveOutPrepareHeader(V.hWave, &stH) != PLT_C_lWaveNoError) {
      delete[] stH.p_cData;
      stH.p_cData = nullptr;
      break;
    }
    ++V.uwHeaderCount;
  }
  if (V.uwHeaderCount == 0) {
    PLT_fn_lWaveOutClose(V.hWave);
    V.hWave = nullptr;
    fn_vFatalError("VIDEO", "no sound buffer");
  }
  V.uwQueued = 0;
  V.uwNextHeader = 0;
  V.bSoundStarted = 0;
  return 1;
}

// ---- Sound streaming ----

int32_t VID_fn_bStartSound(PLT_tdhAviStream hStream, int32_t lFirst, int32_t lEnd) {
  PLT_stAviStreamInfo stInfo{};
  if (!PLT_fn_bAviStreamInfo(hStream, &stInfo)) return 0;
  // Negative bounds stand for the whole stream. An empty range returns 0, which makes the frame
  // loop close the sound.
  if (lFirst < 0) lFirst = stInfo.lStart;
  if (lEnd < 0) lEnd = stInfo.lStart + stInfo.lLength;
  if (lFirst >= lEnd) return 0;
  // Sound already running, as after a pause, keeps its read position and its time origin; only the
  // end is renewed.
  if (V.bSoundStarted) {
    V.lEndSample = lEnd;
    VID_fn_bFillSoundBuffers();
  } else {
    // The device is paused while the ring is filled so that playback begins with all buffers
    // queued rather than running dry after the first.
    PLT_fn_lWaveOutPause(V.hWave);
    V.lFirstSample = lFirst;
    V.lEndSample = lEnd;
    V.lReadSample = lFirst;
    V.bSoundStarted = 1;
    VID_fn_bFillSoundBuffers();
    PLT_fn_lWaveOutRestart(V.hWave);
  }
  return (V.lReadSample < V.lEndSample || V.uwQueued > 0) ? 1 : 0;
}

// Reads the next piece of sound into one buffer and queues it. Returns 1 only when the sound has
// completely played out.
int32_t VID_fn_lFillSoundBuffer(int32_t lIndex) {
  if (lIndex < 0 || lIndex >= V.uwHeaderCount) return 0;
  PLT_stWaveHeader &stH = V.a_stHeader[lIndex];
  // The first buffer to find no data left is remembered and marked done, with 0 returned. If that
  // is buffer 2 of 4, buffers 3, 0 and 1 still come up one by one as the device finishes them;
  // when 2 comes round again everything queued has been heard, and 1 is returned.
  if (V.lReadSample >= V.lEndSample) {
    if (lIndex == V.lLastBuffer) return 1;
    if (V.lLastBuffer < 0) V.lLastBuffer = lIndex;
    stH.ulFlags |= PLT_C_ulWhdrDone;
    return 0;
  }
  // A 4096 byte unit with 4 byte samples reads 1024 samples, or 3072 with the boost. A sample size
  // of 0 counts bytes as samples.
  const uint32_t ulBytes = uint32_t(V.lBufferUnit) * (g_bVideoSoundBoost ? 3u : 1u);
  int32_t lSamples = V.ulSampleSize ? int32_t(ulBytes / V.ulSampleSize) : int32_t(ulBytes);
  lSamples = std::min(lSamples, V.lEndSample - V.lReadSample);
  int32_t lGotBytes = 0, lGotSamples = 0;
  PLT_fn_lAviStreamRead(V.hAudioStream, V.lReadSample, lSamples, stH.p_cData, 3u * uint32_t(V.lBufferUnit), &lGotBytes,
                        &lGotSamples);
  if (lGotSamples > 0) V.lReadSample += lGotSamples;
  else if (lGotBytes > 0) V.lReadSample += lGotBytes;
  // Mend: a read that gives nothing ends the data instead of asking for it again forever.
  else V.lReadSample = V.lEndSample;
  // Marked done although nothing was queued, since the device will not do it; otherwise the ring
  // would wait on this buffer for good.
  if (lGotBytes <= 0) {
    stH.ulFlags |= PLT_C_ulWhdrDone;
    return 0;
  }
  stH.ulBufferLength = uint32_t(lGotBytes);
  // Clearing the flag makes the sound time read -1, and the frame loop answers that by closing the
  // sound.
  if (PLT_fn_lWaveOutWrite(V.hWave, &stH) != PLT_C_lWaveNoError) V.bSoundStarted = 0;
  return 0;
}

// Hands out each buffer once for the first fill. The queued count is not lowered afterwards: the
// frame loop refills returned buffers itself, so a later call with a full count adds nothing. The
// loop condition also keeps the modulo away from a count of 0.
int32_t VID_fn_bFillSoundBuffers() {
  while (V.uwQueued < V.uwHeaderCount) {
    VID_fn_lFillSoundBuffer(V.uwNextHeader);
    V.uwNextHeader = uint16_t((V.uwNextHeader + 1) % V.uwHeaderCount);
    ++V.uwQueued;
    if (!V.bSoundStarted) break;
  }
  return (V.uwQueued == 0 && V.lReadSample >= V.lEndSample) ? 0 : 1;
}

// The playback clock in milliseconds, or -1 when there is none. It adds the bytes played to the
// time of the first sample: at 176400 bytes a second, 88200 bytes are 500 ms. The 64-bit product
// avoids overflow in long videos.
int32_t VID_fn_lGetSoundTime() {
  if (!V.bSoundStarted || V.ulAvgBytesPerSec == 0) return -1;
  uint32_t ulBytes = 0;
  if (PLT_fn_lWaveOutGetPosition(V.hWave, &ulBytes) != PLT_C_lWaveNoError) return -1;
  const int64_t ll = int64_t(PLT_fn_lAviStreamSampleToTime(V.hAudioStream, V.lFirstSample)) +
                     int64_t(ulBytes) * 1000 / V.ulAvgBytesPerSec;
  return int32_t(std::min<int64_t>(ll, INT32_MAX - 1));
}

void VID_fn_vCloseVideoSound() {
  if (!V.hWave) return;
  // The reset makes the device give back every queued buffer. Without it the headers could still
  // be in use when they are unprepared and their memory is deleted.
  PLT_fn_lWaveOutReset(V.hWave);
  for (int32_t i = V.uwHeaderCount - 1; i >= 0; --i) {
    PLT_fn_lWaveOutUnprepareHeader(V.hWave, &V.a_stHeader[i]);
    delete[] V.a_stHeader[i].p_cData;
    V.a_stHeader[i].p_cData = nullptr;
  }
  V.uwHeaderCount = 0;
  PLT_fn_lWaveOutClose(V.hWave);
  V.hWave = nullptr;
  V.bSoundStarted = 0;
}

// Stops the output but keeps the device and its buffers, so the same video can be played again for
// the next picture.
void VID_fn_vResetSound() {
  if (V.hWave) PLT_fn_lWaveOutReset(V.hWave);
  V.bSoundStarted = 0;
}

// ---- Frame loops ----

long VID_fn_lPlayFramesWithSound() {
  // From position 0 the entry value becomes -1, which switches the stall test off; it only matters
  // when playback is taken up again further in.
  const int32_t lEntry = V.lPosition == 0 ? -1 : V.lPosition;
  const uint32_t ulEntryMs = PLT_fn_ulGetMilliseconds();
  // Closing the sound here and returning lets the play operation call the silent loop next, which
  // goes on from the stored position.
  if (!VID_fn_bStartSound(V.hAudioStream, V.lReadSample, V.lEndSample)) {
    VID_fn_vCloseVideoSound();
    V.bSoundOpen = 0;
    return 0;
  }
  // Starts at the stream stored in the player, so a loop entered again after a pause goes on with
  // the same one.
  for (int32_t s = V.lCurrentStream; s < V.lStreamCount; ++s) {
    PLT_stAviStreamInfo stInfo{};
    PLT_fn_bAviStreamInfo(V.a_hStream[s], &stInfo);
    if (stInfo.ulType != PLT_C_ulStreamTypeVideo) continue;
    V.lCurrentStream = s;
    const int32_t lEnd = stInfo.lStart + stInfo.lLength;
    for (;;) {
      fn_vResetProfiler();
      // The end flag is also set by the sound running out, so the video may stop before its last
      // frame. Returning gives the caller the chance to release the semaphore.
      if (!g_bVideoPlaying || g_bVideoPaused || V.bEnded) return 0;
      if (fn_bDemoInputEnds()) return 0;
      // Refill the buffers the output has given back.
      // Mend: the done bit is read with acquire order (the audio output sets it on its thread).
      while (V.uwHeaderCount && PLT_fn_bWaveHeaderDone(&V.a_stHeader[V.uwNextHeader]) && !V.bEnded) {
        V.bEnded = VID_fn_lFillSoundBuffer(V.uwNextHeader);
        V.uwNextHeader = uint16_t((V.uwNextHeader + 1) % V.uwHeaderCount);
      }
      const int32_t lTime = VID_fn_lGetSoundTime();
      // Mend: after a resume the device has not moved yet; it has stalled only when it stays
      // at the position of the entry for a while.
      if (lTime == -1 || (lTime == lEntry && PLT_fn_ulGetMilliseconds() - ulEntryMs >= C_ulSoundStallMs)) {
        VID_fn_vCloseVideoSound();
        V.bSoundOpen = 0;
        return 0;
      }
      // Stored only after the -1 check, so the silent loop never inherits an invalid position.
      V.lPosition = lTime;
      const int32_t lFrame = fn_lFrameAtTime(V.a_hStream[s], stInfo, lTime);
      if (lFrame >= lEnd) break;
      // Moves on by at most one picture a pass once the frame is past the last one of the current
      // entry; the final picture stays to the end.
      if (g_lPictureBankCount > 0 && V.lPicture < g_lPictureBankCount - 1 &&
          uint32_t(lFrame) > g_a_stPictureBank[V.lPicture].ulLastFrame) {
        ++V.lPicture;
        V.bRepaint = 1;
      }
      fn_vCheckTypedCodesInMenu();
      // A typed code may have switched the boost. Fetching the window again also asks for a
      // repaint.
      if (g_bVideoSoundBoost != V.bSavedSoundBoost) {
        V.bSavedSoundBoost = g_bVideoSoundBoost;
        VID_fn_vGetVideoWindow();
      }
      size_t ulSize = 0;
      V.lFrame = lFrame;
      const uint8_t *p_ucFrame = PLT_fn_p_ucAviStreamGetFrame(V.a_hFrameReader[s], lFrame, &ulSize);
      if (p_ucFrame) {
        fn_vDrawFrame(p_ucFrame, ulSize);
        if (!g_ucVideoGdiMode) grBufferSwap(1);
        if (g_p_fnVideoFrameShown) g_p_fnVideoFrameShown(lFrame);
      }
    }
  }
  // Reached when the last video stream has run out. The device is only reset here; closing it is
  // left to the end operation.
  V.bEnded = 1;
  VID_fn_vResetSound();
  return 1;
}

// Same walk as the loop with sound, but the position is built up from frame times. It starts from
// the stored position and so also serves when the sound fails midway.
long VID_fn_lPlayFramesSilent() {
  bool bFirst = true;
  for (int32_t s = V.lCurrentStream; s < V.lStreamCount; ++s) {
    PLT_stAviStreamInfo stInfo{};
    PLT_fn_bAviStreamInfo(V.a_hStream[s], &stInfo);
    if (stInfo.ulType != PLT_C_ulStreamTypeVideo) continue;
    V.lCurrentStream = s;
    const int32_t lEnd = stInfo.lStart + stInfo.lLength;
    for (;;) {
      fn_lUpdateFrameTime();
      // The first pass adds nothing: the elapsed time then covers what happened before the loop,
      // such as opening or a pause, and adding it would skip frames.
      if (!bFirst) V.lPosition += g_lDeltaTime / 60;
      bFirst = false;
      const int32_t lFrame = fn_lFrameAtTime(V.a_hStream[s], stInfo, V.lPosition);
      if (!g_bVideoPlaying || g_bVideoPaused) return 0;
      if (fn_bDemoInputEnds()) return 0;
      if (lFrame >= lEnd) break;
      size_t ulSize = 0;
      V.lFrame = lFrame;
      const uint8_t *p_ucFrame = PLT_fn_p_ucAviStreamGetFrame(V.a_hFrameReader[s], lFrame, &ulSize);
      if (p_ucFrame) fn_vDrawFrame(p_ucFrame, ulSize);
      if (!g_ucVideoGdiMode) grBufferSwap(0);
      if (p_ucFrame && g_p_fnVideoFrameShown) g_p_fnVideoFrameShown(lFrame);
    }
  }
  V.bEnded = 1;
  return 1;
}

// ---- Drawing ----

void VID_fn_vDrawFrameGdi(const uint8_t *p_ucFrame, size_t ulFrameSize) {
  const stVideoDc stDc = VID_fn_stWindowDc();
  stDibView stView;
  const stVideoRect &stP = V.stPictureDest;
  // Drawn once per request, when the play operation starts or moves to a new picture; the repaint
  // below covers the other cases.
  if (V.bPictureBackground && V.bBackgroundPending) {
    if (const stPictureBankEntry *p_st = fn_p_stCurrentPicture())
      if (fn_bDibView(p_st->p_ucDib, p_st->ulDibSize, &stView))
        fn_vStretchDib(stDc, stP.lLeft, stP.lTop, stP.lRight, stP.lBottom, stView, 0, 0, stView.lWidth, stView.lHeight,
                       C_ulRopSrcCopy);
    V.bBackgroundPending = 0;
  }
  // Restores what lies around the frame: the current picture if there is one, otherwise the brush
  // colour over the window.
  if (V.bRepaint) {
    const stPictureBankEntry *p_st = fn_p_stCurrentPicture();
    if (p_st && fn_bDibView(p_st->p_ucDib, p_st->ulDibSize, &stView))
      fn_vStretchDib(stDc, stP.lLeft, stP.lTop, stP.lRight, stP.lBottom, stView, 0, 0, stView.lWidth, stView.lHeight,
                     C_ulRopSrcCopy);
    else fn_vFillVideoRect(stDc, V.stWindowRect, V.ulBrush);
    V.bRepaint = 0;
  }
  // An unreadable frame leaves before the surface is presented, so the screen keeps what it
  // showed.
  if (!fn_bDibView(p_ucFrame, ulFrameSize, &stView)) return;
  const stVideoRect &stV = V.stVideoDest;
  const stVideoDc stOff = fn_stOffscreenDc();
  if (V.bOverlays && stOff.p_ulPixels) {
    // Overlays are drawn on an unscaled copy of the frame, so their positions are in frame pixels
    // and scale along with it.
    fn_vStretchDib(stOff, 0, 0, stView.lWidth, stView.lHeight, stView, 0, 0, stView.lWidth, stView.lHeight,
                   C_ulRopSrcCopy);
    VID_fn_vDrawVideoOverlays(stOff, p_ucFrame, ulFrameSize, V.lFrame);
    // The frame area of the off-screen surface, stretched into the video rectangle.
    const int32_t lW = std::min(stView.lWidth, stOff.lWidth), lH = std::min(stView.lHeight, stOff.lHeight);
    // Width and height are checked since they are divisors below. Each target pixel takes its
    // nearest source pixel: with a 320 wide frame in a 640 wide rectangle, x = 101 reads column
    // 101 * 320 / 640 = 50. The loop bounds cut the target to the window.
    if (stV.lRight > 0 && stV.lBottom > 0)
      for (int32_t y = std::max(0, stV.lTop); y < std::min(stDc.lHeight, stV.lTop + stV.lBottom); ++y)
        for (int32_t x = std::max(0, stV.lLeft); x < std::min(stDc.lWidth, stV.lLeft + stV.lRight); ++x)
          stDc.p_ulPixels[size_t(y) * size_t(stDc.lWidth) + size_t(x)] =
              stOff.p_ulPixels[size_t(int64_t(y - stV.lTop) * lH / stV.lBottom) * size_t(stOff.lWidth) +
                               size_t(int64_t(x - stV.lLeft) * lW / stV.lRight)];
  } else {
    fn_vStretchDib(stDc, stV.lLeft, stV.lTop, stV.lRight, stV.lBottom, stView, 0, 0, stView.lWidth, stView.lHeight,
                   C_ulRopSrcCopy);
  }
  VID_fn_vPresentWindow();
}

// Writes the frame into the back buffer without swapping; the caller has to swap to show it.
void VID_fn_vDrawFrameGlide(const uint8_t *p_ucFrame, size_t ulFrameSize) {
  grDepthBufferFunction(GR_CMP_ALWAYS);
  GrLfbInfo_t stInfo{};
  stInfo.size = sizeof stInfo;
  stDibView stView;
  const stPictureBankEntry *p_stPicture = fn_p_stCurrentPicture();
  if (V.bPictureBackground && V.bBackgroundPending && p_stPicture &&
      fn_bDibView(p_stPicture->p_ucDib, p_stPicture->ulDibSize, &stView)) {
    // Written and swapped twice so that both buffers hold the picture. Later frames cover only
    // their own rectangle, and a single write would leave the background flickering between swaps.
    for (int32_t b = 0; b < 2; ++b) {
      if (!grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                     &stInfo))
        fn_vFatalErrorBox("Cliquez sur le mulot!");
      fn_vWriteDib565(stInfo, stView, 0, 0);
      grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
      grBufferSwap(0);
    }
    V.bBackgroundPending = 0;
  }
  if (!grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &stInfo))
    fn_vFatalErrorBox("Cliquez sur le mulot!");
  if (fn_bDibView(p_ucFrame, ulFrameSize, &stView)) {
    // Centred by default: a 320x240 frame on a 640x480 screen goes to (160, 120). The video with
    // pictures has a fixed place in graphics mode 4 instead.
    int32_t lX = (g_lScreenWidth - stView.lWidth) / 2, lY = (g_lScreenHeight - stView.lHeight) / 2;
    if (g_ucVideoDrawMode == 3 && g_ucGraphicsMode == 4) {
      lX = 320;
      lY = 60;
    }
    fn_vWriteDib565(stInfo, stView, lX, lY);
  }
  grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
}

// ---- Pictures, end, stop, abort ----

void VID_fn_vLoadVideoPictures(const char *szFile, uint8_t ucPictureMode, uint8_t bOverlays) {
  // Modes 0 and 1 use no pictures, just a black or white brush. Mode 2 reads the bank with a black
  // brush, and higher values read it with a white one.
  if (ucPictureMode == 0 || ucPictureMode == 1) {
    V.ulBrush = ucPictureMode == 0 ? 0x000000 : 0xFFFFFF;
    VID_fn_vFreePictureBank();
  } else {
    VID_fn_bReadPictureBank(szFile);
    V.ulBrush = ucPictureMode == 2 ? 0x000000 : 0xFFFFFF;
  }
  V.bOverlays = bOverlays ? 1 : 0;
  if (bOverlays) {
    VID_fn_bReadVideoOverlays(szFile);
    // The off-screen surface is made only for overlays; its being empty is what the window drawing
    // tests.
    g_v_ulOffscreen.assign(size_t(C_lWindowWidth) * C_lWindowHeight, 0);
  } else {
    VID_fn_vFreeVideoOverlays();
  }
}

void VID_fn_vEndVideo() {
  // Cleared before the wait so that a frame loop still holding the semaphore leaves and lets it
  // go.
  g_bVideoPlaying = 0;
  fn_vTake();
  // An abort from the main thread may have closed everything already.
  if (g_bVideoClosed) {
    fn_vGive();
    return;
  }
  // Holds a frame when a video stream exists: the file stays open and the closed flag stays 0
  // until the stop operation. Its reader uses the second stream reference, so the slots can be
  // closed here.
  if (V.hHeldStream) {
    PLT_stAviStreamInfo stInfo{};
    PLT_fn_bAviStreamInfo(V.hHeldStream, &stInfo);
    // The next-to-last frame is the one held.
    V.lHeldFrame = stInfo.lStart + stInfo.lLength - 2;
    V.hHeldReader = PLT_fn_hAviStreamGetFrameOpen(V.hHeldStream);
    V.p_ucHeldDib = PLT_fn_p_ucAviStreamGetFrame(V.hHeldReader, V.lHeldFrame, &V.ulHeldDibSize);
    if (V.bSoundOpen) VID_fn_vCloseVideoSound();
    V.bSoundOpen = 0;
    fn_vCloseStreams();
    V.lPicture = std::max(0, g_lPictureBankCount - 1);
    VID_fn_vGetVideoWindow();
    g_bVideoOpen = 1;
    fn_vGive();
    return;
  }
  // Without a video stream there is nothing to hold, so everything is released at once and the
  // video counts as closed.
  V.bWindowDc = false;
  g_v_ulOffscreen.clear();
  g_bVideoOpen = 0;
  VID_fn_vCloseVideoSound();
  V.bSoundOpen = 0;
  fn_vCloseStreams();
  fn_vReleaseFile();
  VID_fn_vFreePictureBank();
  VID_fn_vFreeVideoOverlays();
  g_bVideoClosed = 1;
  fn_vGive();
}

// Draws the held frame again, for instance right after the end of a video. The pointer is tested
// under the semaphore because an abort may free its reader from another thread.
void VID_fn_vRedrawLastFrame() {
  VID_fn_vGetVideoWindow();
  if (V.bPictureBackground) V.bBackgroundPending = 1;
  fn_vTake();
  if (V.p_ucHeldDib && !g_bVideoClosed) {
    if (g_ucVideoGdiMode) {
      VID_fn_vDrawFrameGdi(V.p_ucHeldDib, V.ulHeldDibSize);
    } else {
      VID_fn_vDrawFrameGlide(V.p_ucHeldDib, V.ulHeldDibSize);
      grBufferSwap(0);
    }
  }
  fn_vGive();
}

// Lets go of the held frame and the file behind it. The semaphore is given back before it is
// destroyed, and it is kept while a play operation is counted as running.
void VID_fn_vStopVideo() {
  if (V.hHeldStream && !g_bVideoClosed) {
    fn_vTake();
    g_bVideoOpen = 0;
    fn_vCloseHeld();
    fn_vReleaseFile();
    VID_fn_vFreePictureBank();
    VID_fn_vFreeVideoOverlays();
    g_bVideoClosed = 1;
    fn_vGive();
  }
  if (g_lPlaysRunning == 0) fn_vCloseSemaphore();
  V.bPictureBackground = 0;
}

void VID_fn_vAbortVideo() {
  // Counted even when no video is open. The closed flag may still be 1 while a file is being
  // opened, and then this count is the only sign the CD prompt gets that it should give up.
  ++g_ulAborts;
  if (!g_bVideoClosed) {
    g_bVideoPlaying = 0;
    fn_vTake();
    // Tested again because the play operation may have closed everything while this thread waited.
    if (!g_bVideoClosed) {
      VID_fn_vCloseVideoSound();
      V.bSoundOpen = 0;
      fn_vCloseStreams();
      fn_vCloseHeld();
      fn_vReleaseFile();
      VID_fn_vFreePictureBank();
      VID_fn_vFreeVideoOverlays();
    }
    g_bVideoOpen = 0;
    g_bVideoClosed = 1;
    fn_vGive();
  }
  // The play operation still running closes the semaphore when it returns.
  if (g_lPlaysRunning == 0) fn_vCloseSemaphore();
}

// Rewinds the same video for the next picture. The caller has already raised the picture index and
// holds the semaphore.
void VID_fn_vNextVideoPicture() {
  if (V.bSoundOpen) {
    // The -1 values make the next sound start take the whole stream again, and the cleared flag
    // makes it a fresh start.
    V.lReadSample = V.lEndSample = V.lLastBuffer = -1;
    V.bSoundStarted = 0;
  } else {
    V.lPosition = 0;
  }
  V.bEnded = 0;
  V.lCurrentStream = 0;
  const int32_t lWindowW = V.stWindowRect.lRight - V.stWindowRect.lLeft;
  // The first picture fills the window width; later ones take 250/640 of it, so 250 pixels of a
  // 640 wide window.
  V.stPictureDest.lRight = V.lPicture >= 1 ? lWindowW * 250 / 640 : lWindowW;
}

// Called from the main thread (the game thread's suspension) while the frame loop runs.
void VID_fn_vPauseVideo() {
  // The frame loop returns at its next pass once it sees the flag.
  g_bVideoPaused = 1;
  // Pausing the device also stops the clock read by the frame loop, so playback goes on later at
  // the same place.
  if (V.hWave) PLT_fn_lWaveOutPause(V.hWave);
  V.bWindowDc = false;
  // Mend: the off-screen surface the loop draws into is deleted once the loop has let it go.
  if (!g_v_ulOffscreen.empty()) {
    fn_vTake();
    g_v_ulOffscreen.clear();
    fn_vGive();
  }
}

void VID_fn_vResumeVideo() {
  // Taking over the current boost setting keeps the frame loop from treating a change made during
  // the pause as new.
  V.bSavedSoundBoost = g_bVideoSoundBoost;
  VID_fn_vGetVideoWindow();
  // The loop is not running: the surface the pause deleted is made again for the overlays.
  if (V.bOverlays) g_v_ulOffscreen.assign(size_t(C_lWindowWidth) * C_lWindowHeight, 0);
  if (V.hWave) PLT_fn_lWaveOutRestart(V.hWave);
  // Cleared last: the play operation enters the frame loop again as soon as it reads 0, and by
  // then the surface and the sound must be ready.
  g_bVideoPaused = 0;
}

// ---- Playing ----

namespace {

// Counts the play operation as running: an abort meanwhile leaves the semaphore to the
// stop that follows it.
struct stPlayScope {
  // Tied to scope so that each return path of a play operation, early ones included, lowers the
  // count again.
  stPlayScope() { ++g_lPlaysRunning; }
  ~stPlayScope() { --g_lPlaysRunning; }
};

// Runs twice so that both the front and the back buffer are black.
void fn_vBlackBoard() {
  for (int i = 0; i < 2; ++i) {
    grBufferClear(0x000000, 0, 0xFFFF);
    grBufferSwap(0);
  }
}

} // namespace

namespace {
// Opens a video under the semaphore, which stays taken when it opens; a file that does not
// open leaves nothing open and the semaphore closed.
bool fn_bOpenUnderSemaphore(char *szFile) {
  // The semaphore must have been created before, and the caller has to give it back after a true
  // result.
  fn_vTake();
  g_bVideoPlaying = VID_fn_bOpenVideo(szFile);
  if (!g_bVideoPlaying) {
    fn_vCloseStreams();
    fn_vCloseHeld();
    fn_vReleaseFile();
    fn_vGive();
    fn_vCloseSemaphore();
    return false;
  }
  // From here an abort has something to release.
  g_bVideoClosed = 0;
  return true;
}
} // namespace

// Plays one video to its end, optionally with pictures and overlays, and leaves its last picture
// on screen. The name buffer must be writable, since opening can replace the name. The result is 0
// in all cases.
long VID_fn_lPlayVideo(char *szFile, uint8_t ucMode, uint8_t ucPictureMode, uint8_t bOverlays) {
  stPlayScope stScope;
  fn_vSetProfilerMode();
  if (!g_ucVideoGdiMode) fn_vBlackBoard();
  if (!VID_fn_bHasIndeoCodec()) {
    g_bVideoOpen = 0;
    g_bVideoPlaying = 0;
    V.hHeldStream = nullptr;
    return 0;
  }
  if (ucMode == 2) fn_vSetVideoDrawMode(2);
  V.bPictureBackground = 0;
  g_bVideoPlaying = 0;
  V.bEnded = 0;
  fn_vCreateSemaphore();
  if (!fn_bOpenUnderSemaphore(szFile)) return 0;
  // Comes after the opening because the name may have been replaced there, and still under the
  // semaphore so that an abort cannot free the bank halfway through.
  VID_fn_vLoadVideoPictures(szFile, ucPictureMode, bOverlays);
  V.bSoundOpen = V.hAudioStream ? VID_fn_bOpenVideoSound(V.hAudioStream) : 0;
  VID_fn_vGetVideoWindow();
  fn_vGive();
  V.lPosition = 0;
  // The frame loop returns early on a pause or a sound failure, so it is called again until the
  // video ends. The choice of loop is made anew each time, which is how a failed sound turns into
  // silent play.
  while (g_bVideoPlaying && !V.bEnded) {
    if (g_bVideoPaused) {
      // Sleeps without holding the semaphore, so the pause can take it to drop the off-screen
      // surface.
      PLT_fn_vSleep(1);
      continue;
    }
    fn_vTake();
    VID_fn_vGetVideoWindow();
    if (V.bSoundOpen) VID_fn_lPlayFramesWithSound();
    else VID_fn_lPlayFramesSilent();
    fn_vGive();
  }
  VID_fn_vEndVideo();
  if (g_bVideoOpen) VID_fn_vRedrawLastFrame();
  return 0;
}

// Plays the video beside a bank of pictures, once more from the start for each picture left when
// it ends. With three pictures and none advanced by frame number, the video runs three times.
long VID_fn_lPlayVideoWithPictures(char *szFile) {
  stPlayScope stScope;
  fn_vSetVideoDrawMode(3);
  if (!VID_fn_bHasIndeoCodec()) {
    VID_fn_vShowPictureGlide("NoIndeo.Bbm", 0, 1);
    g_bVideoOpen = 0;
    g_bVideoPlaying = 0;
    V.hHeldStream = nullptr;
    return 0;
  }
  // Set before the opening, which leaves the window setup to this operation when a background is
  // used.
  V.bPictureBackground = 1;
  V.bBackgroundPending = 1;
  V.bInputSeen = 0;
  fn_vCreateSemaphore();
  V.bEnded = 0;
  g_bVideoPlaying = 0;
  g_bVideoSoundBoost = 0;
  if (!fn_bOpenUnderSemaphore(szFile)) return 0;
  VID_fn_vLoadVideoPictures(szFile, 2, 0);
  V.bSoundOpen = V.hAudioStream ? VID_fn_bOpenVideoSound(V.hAudioStream) : 0;
  if (g_hMainWindow) PLT_fn_lSendMessage(g_hMainWindow, C_ulMsgVideoDone, 0, 0);
  VID_fn_vGetVideoWindow();
  fn_vGive();
  V.lPosition = 0;
  while (g_bVideoPlaying) {
    if (!V.bEnded && !g_bVideoPaused) {
      fn_vTake();
      if (V.bSoundOpen) VID_fn_lPlayFramesWithSound();
      else VID_fn_lPlayFramesSilent();
      // Given back between passes so that a waiting pause or abort can get in.
      fn_vGive();
    } else if (V.bEnded && V.lPicture < g_lPictureBankCount - 1) {
      fn_vTake();
      // The new picture needs its background drawn again, so the request is raised before the
      // rewind.
      V.bBackgroundPending = 1;
      ++V.lPicture;
      VID_fn_vNextVideoPicture();
      fn_vGive();
    } else if (V.bEnded) {
      break;
    } else {
      PLT_fn_vSleep(1);
    }
  }
  VID_fn_vEndVideo();
  if (g_bVideoOpen) VID_fn_vRedrawLastFrame();
  return 0;
}

// ---- Players without a caller ----

void VID_fn_vDrawFrameTimeBar(int32_t lElapsedMs) {
  const stVideoDc stDc = VID_fn_stWindowDc();
  // One pixel per millisecond, cut to the window: 40 ms draws 40 white pixels over the black
  // strip, and 700 ms fills all 640.
  const int32_t lLength = std::clamp(lElapsedMs, 0, C_lWindowWidth);
  fn_vFillVideoRect(stDc, {0, 300, C_lWindowWidth, 304}, 0x000000);
  fn_vFillVideoRect(stDc, {0, 300, lLength, 304}, 0xFFFFFF);
}

namespace {

// Draws every frame of the file's first video stream into a rectangle of the window
// surface, one after another (bTimed: the frame of the clock's time instead), and returns the
// frames drawn.
int32_t fn_lDrawFramesOf(const char *szPath, const stVideoRect &stDest, bool bTimed, bool bTimeBar) {
  // Works on its own file and reader and leaves the player's state and semaphore alone. Without a
  // file or reader it draws nothing and returns 0.
  char szResolved[PLT_C_ulMaxPath];
  if (!PLT_fn_bResolvePath(szPath, szResolved, sizeof szResolved)) return 0;
  PLT_tdhAviFile hFile = PLT_fn_hAviFileOpen(szResolved);
  if (!hFile) return 0;
  PLT_tdhAviStream hStream = PLT_fn_hAviFileGetStream(hFile, PLT_C_ulStreamTypeVideo, 0);
  PLT_tdhAviFrameReader hReader = PLT_fn_hAviStreamGetFrameOpen(hStream);
  PLT_stAviStreamInfo stInfo{};
  PLT_fn_bAviStreamInfo(hStream, &stInfo);
  const stVideoDc stDc = VID_fn_stWindowDc();
  const int32_t lEnd = stInfo.lStart + stInfo.lLength;
  const uint32_t ulStart = PLT_fn_ulGetMilliseconds();
  int32_t lDrawn = 0;
  for (int32_t f = stInfo.lStart; hReader && f < lEnd;) {
    const uint32_t ulFrameStart = PLT_fn_ulGetMilliseconds();
    size_t ulSize = 0;
    const uint8_t *p_uc = PLT_fn_p_ucAviStreamGetFrame(hReader, f, &ulSize);
    stDibView stView;
    // Counts draws, not distinct frames: in timed mode the same frame can come up in several
    // passes.
    if (fn_bDibView(p_uc, ulSize, &stView)) {
      fn_vStretchDib(stDc, stDest.lLeft, stDest.lTop, stDest.lRight, stDest.lBottom, stView, 0, 0, stView.lWidth,
                     stView.lHeight, C_ulRopSrcCopy);
      ++lDrawn;
    }
    if (bTimeBar) VID_fn_vDrawFrameTimeBar(int32_t(PLT_fn_ulGetMilliseconds() - ulFrameStart));
    VID_fn_vPresentWindow();
    if (!bTimed) {
      ++f;
      continue;
    }
    PLT_fn_vSleep(1);
    // Timed mode picks the frame from the time since the start, so slow drawing skips frames
    // instead of stretching the video. Past the end the frame number equals the end and the loop
    // stops.
    const int32_t lTime = int32_t(PLT_fn_ulGetMilliseconds() - ulStart);
    f = fn_lFrameAtTime(hStream, stInfo, lTime);
  }
  PLT_fn_vAviStreamGetFrameClose(hReader);
  PLT_fn_lAviStreamRelease(hStream);
  PLT_fn_lAviFileRelease(hFile);
  return lDrawn;
}

} // namespace

long VID_fn_lPlayVideoFile(const char *szName, int32_t bWholeWindow) {
  char szPath[C_ulSettingPathSize];
  std::snprintf(szPath, sizeof szPath, ".\\data\\video\\%s", szName ? szName : "");
  // The window and its client area are one surface here.
  (void)bWholeWindow;
  // Draws each frame in turn at 400x300 with the time bar, as fast as the machine allows.
  return fn_lDrawFramesOf(szPath, {0, 0, 400, 300}, false, true);
}

void VID_fn_vPlayWithMciWindow(const char *szFile) {
  char szInstall[C_ulSettingPathSize];
  // Looks only at the installed path, without the CD fallback, and plays at the stream's own speed
  // over the full window.
  fn_vBuildVideoPaths(szFile ? szFile : "", szInstall, nullptr);
  fn_lDrawFramesOf(szInstall, {0, 0, C_lWindowWidth, C_lWindowHeight}, true, false);
}
