// The video player: AVI videos (start-up logo, intro, ending, credits) played on the game
// thread, frames drawn into the window surface or through the board's frame buffer, the
// language's sound track streamed through the wave output as the video's clock (without
// sound the frame time is). The window procedure stops, redraws and aborts videos from
// the main thread; "VIDEO" (count 1) serialises frame loops and teardowns.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "overlay/picture_bank.h"
#include "platform/plat_avi.h"
#include "platform/plat_thread.h"
#include "platform/plat_waveout.h"

constexpr int32_t NB_MAX_VIDEO_STREAMS = 25;
constexpr int32_t NB_VIDEO_SOUND_BUFFERS = 18;
constexpr int32_t NB_VIDEO_LANGUAGES = 5;
constexpr size_t C_ulVideoNameSize = 80;
constexpr int32_t C_lVideoDefaultUnit = 21845;

struct stVideoPlayer {
  // File and streams.
  char szFile[C_ulVideoNameSize];
  PLT_tdhAviFile hFile;
  PLT_tdhAviStream a_hStream[NB_MAX_VIDEO_STREAMS];
  PLT_tdhAviFrameReader a_hFrameReader[NB_MAX_VIDEO_STREAMS];
  int32_t lStreamCount;
  int32_t lVideoIndex;
  PLT_tdhAviStream hAudioStream;
  PLT_tdhAviStream hHeldStream;
  int32_t lFrameWidth;
  int32_t lFrameHeight;
  // Play state.
  int32_t bEnded;
  int32_t bPictureBackground;
  int32_t bSoundOpen;
  int32_t bSavedSoundBoost;
  int32_t bInputSeen;
  int32_t lPosition; // ms
  int32_t lCurrentStream;
  int32_t lFrame; // the frame being drawn
  // Held frame.
  PLT_tdhAviFrameReader hHeldReader;
  int32_t lHeldFrame;
  const uint8_t *p_ucHeldDib;
  size_t ulHeldDibSize;
  // Display.
  stVideoRect stWindowRect;
  stVideoRect stVideoDest; // x, y, width, height
  stVideoRect stPictureDest;
  int32_t bBackgroundPending;
  int32_t bRepaint;
  uint32_t ulBrush;
  bool bWindowDc;
  // Pictures.
  int32_t lPicture;
  int32_t bOverlays;
  // Sound.
  PLT_tdhWaveOut hWave;
  PLT_stWaveHeader a_stHeader[NB_VIDEO_SOUND_BUFFERS];
  uint16_t uwHeaderCount;
  uint16_t uwQueued;
  uint16_t uwNextHeader;
  int32_t lFirstSample;
  int32_t lEndSample;
  int32_t lReadSample;
  int32_t bSoundStarted;
  uint32_t ulSampleSize;
  uint32_t ulAvgBytesPerSec;
  uint32_t ulSamplesPerSec;
  int32_t lBufferUnit;
  int32_t lAudioPad;
  int32_t lLastBuffer;
};
extern stVideoPlayer g_stVideoPlayer;
extern std::atomic<PLT_stSemaphore *> g_hVideoSemaphore;
// 1 while no video is open.
extern std::atomic<int32_t> g_bVideoClosed;
// 1: frames drawn into the window surface; 0: through the board's frame buffer.
extern uint8_t g_ucVideoGdiMode;
// Placement of board frames: 1 and 2 centred, 3 the credits' place.
extern uint8_t g_ucVideoDrawMode;
extern const char *const g_a_szVideoAudioLanguage[NB_VIDEO_LANGUAGES];
extern const int32_t g_a_lVideoAudioPad[NB_VIDEO_LANGUAGES];
// Called after every frame drawn, with its number (profiling and tests); NULL none.
extern void (*g_p_fnVideoFrameShown)(int32_t lFrame);

void fn_vSetVideoDrawMode(uint8_t ucMode);

long VID_fn_lPlayVideo(char *szFile, uint8_t ucMode, uint8_t ucPictureMode, uint8_t bOverlays);
long VID_fn_lPlayVideoWithPictures(char *szFile);
int32_t VID_fn_bOpenVideo(char *szFile);
int32_t VID_fn_bOpenVideoSound(PLT_tdhAviStream hStream);
void VID_fn_vLoadVideoPictures(const char *szFile, uint8_t ucPictureMode, uint8_t bOverlays);
void VID_fn_vEndVideo();
void VID_fn_vNextVideoPicture();
void VID_fn_vPauseVideo();
void VID_fn_vResumeVideo();
int32_t VID_fn_bHasIndeoCodec();

// Sound streaming.
int32_t VID_fn_bStartSound(PLT_tdhAviStream hStream, int32_t lFirst, int32_t lEnd);
int32_t VID_fn_lFillSoundBuffer(int32_t lIndex);
int32_t VID_fn_bFillSoundBuffers();
int32_t VID_fn_lGetSoundTime();
void VID_fn_vCloseVideoSound();
void VID_fn_vResetSound();

// Frame loops and drawing.
long VID_fn_lPlayFramesWithSound();
long VID_fn_lPlayFramesSilent();
void VID_fn_vDrawFrameGdi(const uint8_t *p_ucFrame, size_t ulFrameSize);
void VID_fn_vDrawFrameGlide(const uint8_t *p_ucFrame, size_t ulFrameSize);

// Without a caller: the test player (".\\data\\video\\" + name, frames one after another
// at 400x300 with a bar of each frame's drawing time in ms below) and the plain window
// player (the video's frames by the clock over the whole window until its length).
long VID_fn_lPlayVideoFile(const char *szName, int32_t bWholeWindow);
void VID_fn_vDrawFrameTimeBar(int32_t lElapsedMs);
void VID_fn_vPlayWithMciWindow(const char *szFile);

// The window surface of the window-drawing mode, and its showing.
stVideoDc VID_fn_stWindowDc();
void VID_fn_vPresentWindow();
