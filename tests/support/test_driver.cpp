#include "tests/support/test_driver.h"
#include "tests/support/test_folder.h"
#include "platform/plat_socket.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr double C_dSlice = C_dSampleSliceLength;
// The nearest slice is looked for this many slices either way of the last one.
constexpr int C_iSearchWindow = 40;
// Frames of the results board before Escape: the board is seen to stay.
constexpr int C_iResultsFrames = 30;
// Answers Escape is held for at most. The game reads the keys once a frame, midway through
// it, while the keys reach the key table from the window's thread: a key held for one answer
// only could come down after one frame's reading and go up before the next one's.
constexpr int C_iEscapeAnswers = 30;

bool fn_bSendAll(int iFd, const std::string &s) {
  size_t ulAt = 0;
  while (ulAt < s.size()) {
    const ssize_t l = send(iFd, s.data() + ulAt, s.size() - ulAt, MSG_NOSIGNAL);
    if (l <= 0) return false;
    ulAt += static_cast<size_t>(l);
  }
  return true;
}

} // namespace

bool TST_fn_bParseCarState(const std::string &sLine, TST_stCarState *p_stState) {
  std::istringstream xIn(sLine);
  std::string sWord;
  TST_stCarState st;
  int iResults = -1;
  long lLaps = -1;
  unsigned long ulMs = 0;
  if (!(xIn >> sWord) || sWord != "state") return false;
  if (!(xIn >> ulMs)) return false;
  for (double *p : {&st.a_dPosition[0], &st.a_dPosition[1], &st.a_dPosition[2], &st.a_dVelocity[0], &st.a_dVelocity[1],
                    &st.a_dVelocity[2], &st.a_dForward[0], &st.a_dForward[1], &st.a_dForward[2], &st.dSteer})
    if (!(xIn >> *p)) return false;
  if (!(xIn >> lLaps >> iResults) || (iResults != 0 && iResults != 1) || lLaps < 0) return false;
  if (xIn >> sWord) return false;
  st.ulMs = static_cast<uint32_t>(ulMs);
  st.lLaps = static_cast<int32_t>(lLaps);
  st.bResults = iResults == 1;
  *p_stState = st;
  return true;
}

TST_cCircuitDriver::TST_cCircuitDriver(const stWrtTrackLayout &stLayout, const TST_stDriverTuning &stTuning)
    : m_stTuning(stTuning) {
  // The first point of a cross-section lies the offset to the left of the centre line (to
  // its right for an offset below 0).
  const auto a_aLine = WRT_fn_a_stCrossSections(stLayout, stTuning.dLineOffset);
  const std::vector<double> a_dIdeal = WRT_fn_a_dIdealSpeeds(stLayout);
  for (size_t i = 0; i < a_aLine.size(); ++i) {
    m_a_dX.push_back(a_aLine[i][0].x / 65536.0);
    m_a_dY.push_back(a_aLine[i][0].y / 65536.0);
    m_a_dSpeed.push_back(a_dIdeal[std::min(i, a_dIdeal.size() - 1)]);
  }
}

int TST_cCircuitDriver::fn_iNearest(double x, double y) {
  const int iN = static_cast<int>(m_a_dX.size());
  int iBest = 0;
  double dBest = 1e300;
  auto fn_vTry = [&](int i) {
    i = ((i % iN) + iN) % iN;
    const double d = (m_a_dX[i] - x) * (m_a_dX[i] - x) + (m_a_dY[i] - y) * (m_a_dY[i] - y);
    if (d < dBest) dBest = d, iBest = i;
  };
  if (m_iSlice < 0) {
    for (int i = 0; i < iN; ++i) fn_vTry(i);
  } else {
    for (int i = -C_iSearchWindow; i <= C_iSearchWindow; ++i) fn_vTry(m_iSlice + i);
    // Far from where it was (a reset to the track): a whole search.
    if (dBest > 30.0 * 30.0)
      for (int i = 0; i < iN; ++i) fn_vTry(i);
  }
  m_dOffCentre = std::sqrt(dBest);
  return iBest;
}

void TST_cCircuitDriver::fn_vEnter(TST_eDriveMode eMode, const TST_stCarState &st) {
  m_eMode = eMode;
  m_ulModeMs = st.ulMs;
  m_iModeStates = 0;
  m_dModeX = st.a_dPosition[0];
  m_dModeY = st.a_dPosition[1];
  m_iWatchSlice = m_iSlice;
  m_ulWatchMs = st.ulMs;
  m_iWatchStates = 0;
}

void TST_cCircuitDriver::fn_vNewRace() {
  m_eMode = TST_eDriveMode::Drive;
  m_bArmed = false;
  m_iWatchSlice = -1;
}

std::vector<uint8_t> TST_cCircuitDriver::fn_a_ucKeys(const TST_stCarState &st) {
  const int iN = static_cast<int>(m_a_dX.size());
  const double x = st.a_dPosition[0], y = st.a_dPosition[1];
  m_iSlice = fn_iNearest(x, y);
  const double dSpeed = std::hypot(st.a_dVelocity[0], st.a_dVelocity[1]);
  // The point aimed at.
  const double dLook = m_stTuning.dLookAheadMin + m_stTuning.dLookAheadTime * dSpeed;
  const int iAim = (m_iSlice + static_cast<int>(std::ceil(dLook / C_dSlice))) % iN;
  const double dx = m_a_dX[iAim] - x, dy = m_a_dY[iAim] - y;
  const double fx = st.a_dForward[0], fy = st.a_dForward[1];
  // The car's left is its forward axis turned a quarter to the left about the vertical.
  const double dAngle = std::atan2(dx * -fy + dy * fx, dx * fx + dy * fy);
  // The wheels' angle that puts the car on an arc through the point (to the right above 0);
  // a point behind the car is turned to at full lock (the arc's angle falls to none as the
  // point comes right behind).
  const bool bBehind = std::fabs(dAngle) > M_PI / 2;
  const double dDist = std::max(std::hypot(dx, dy), 1.0);
  m_dWanted = std::clamp(-std::atan(2 * m_stTuning.dWheelBase * std::sin(dAngle) / dDist), -m_stTuning.dMaxSteer,
                         m_stTuning.dMaxSteer);
  if (bBehind) m_dWanted = dAngle > 0 ? -m_stTuning.dMaxSteer : m_stTuning.dMaxSteer;
  // Getting free: the mode for this state.
  if (m_iWatchSlice < 0) fn_vEnter(TST_eDriveMode::Drive, st);
  ++m_iModeStates;
  const double dInMode = st.ulMs > m_ulModeMs ? (st.ulMs - m_ulModeMs) / 1000.0 : 0.0;
  const double dMoved = std::hypot(x - m_dModeX, y - m_dModeY);
  switch (m_eMode) {
  case TST_eDriveMode::Drive: {
    if (dSpeed >= m_stTuning.dArmSpeed) m_bArmed = true;
    int iGained = ((m_iSlice - m_iWatchSlice) % iN + iN) % iN;
    if (iGained > iN / 2) iGained -= iN;
    ++m_iWatchStates;
    const double dWatched = st.ulMs > m_ulWatchMs ? (st.ulMs - m_ulWatchMs) / 1000.0 : 0.0;
    if (!m_bArmed || iGained * C_dSlice >= m_stTuning.dStuckDistance) {
      m_iWatchSlice = m_iSlice;
      m_ulWatchMs = st.ulMs;
      m_iWatchStates = 0;
    } else if (m_iWatchStates >= m_stTuning.iStuckStates && dWatched >= m_stTuning.dStuckTime) {
      ++m_iStuckCount;
      fn_vEnter(TST_eDriveMode::StopForReverse, st);
    }
    break;
  }
  case TST_eDriveMode::StopForReverse:
    // Stopped (or braking for long enough) with reverse selected.
    if (m_iModeStates >= m_stTuning.iShiftStates && dInMode >= m_stTuning.dShiftTime &&
        (dSpeed < 1.0 || dInMode >= 3 * m_stTuning.dShiftTime))
      fn_vEnter(TST_eDriveMode::Reverse, st);
    break;
  case TST_eDriveMode::Reverse:
    if (dMoved >= m_stTuning.dReverseDistance ||
        (m_iModeStates >= m_stTuning.iReverseStates && dInMode >= m_stTuning.dReverseTime))
      fn_vEnter(TST_eDriveMode::StopForForward, st);
    break;
  case TST_eDriveMode::StopForForward:
    if (m_iModeStates >= m_stTuning.iShiftStates && dInMode >= m_stTuning.dShiftTime)
      fn_vEnter(TST_eDriveMode::Drive, st);
    break;
  }
  const bool bBacking = m_eMode == TST_eDriveMode::StopForReverse || m_eMode == TST_eDriveMode::Reverse;
  // A steering key turns the wheels its way while held (from straight ahead when they
  // pointed the other way); with neither they come back to straight ahead. A key held for a
  // frame turns them by the turning rate times the frame's time: the rate is seen on the
  // frames a key was held (below the lock), and the band grows to half a frame's turn, so
  // that at a few frames a second one frame of a key does not overshoot by more than it
  // corrects.
  const double dFrame = m_ulLastMs != 0 && st.ulMs > m_ulLastMs ? (st.ulMs - m_ulLastMs) / 1000.0 : 1.0 / 60;
  const double dTurned = (st.dSteer - m_dLastSteer) * m_iLastKey;
  if (m_iLastKey != 0 && m_dLastSteer * m_iLastKey >= 0 && dTurned > 0 && std::fabs(st.dSteer) < 0.9 * m_dLockSeen)
    m_dTurnRate = dTurned / dFrame;
  m_dLockSeen = std::max(m_dLockSeen, std::fabs(st.dSteer));
  std::vector<uint8_t> a_ucKeys;
  // But never more than half the wanted angle: a small correction still gets its key, for
  // a frame now and then.
  const double dBand = std::max(m_stTuning.dDeadBand, std::min(0.5 * m_dTurnRate * dFrame, 0.5 * std::fabs(m_dWanted)));
  const double dErr = m_dWanted - st.dSteer;
  m_iLastKey = 0;
  if (bBacking) m_iLastKey = m_dWanted > 0 ? -1 : 1; // backing up turns the nose the other way
  else if (dErr > dBand && !(m_dWanted < 0 && st.dSteer < 0)) m_iLastKey = 1;
  else if (dErr < -dBand && !(m_dWanted > 0 && st.dSteer > 0)) m_iLastKey = -1;
  if (m_iLastKey != 0) a_ucKeys.push_back(m_iLastKey > 0 ? TST_C_ucRight : TST_C_ucLeft);
  m_ulLastMs = st.ulMs;
  m_dLastSteer = st.dSteer;
  switch (m_eMode) {
  case TST_eDriveMode::StopForReverse:
    a_ucKeys.push_back(TST_C_ucBrake);
    a_ucKeys.push_back(TST_C_ucShiftDown);
    return a_ucKeys;
  case TST_eDriveMode::Reverse:
    // Reverse stays selected (the gearbox ignores the key there); a car not yet in reverse
    // gets it.
    a_ucKeys.push_back(TST_C_ucAccelerate);
    a_ucKeys.push_back(TST_C_ucShiftDown);
    return a_ucKeys;
  case TST_eDriveMode::StopForForward:
    a_ucKeys.push_back(TST_C_ucBrake);
    a_ucKeys.push_back(TST_C_ucShiftUp);
    return a_ucKeys;
  case TST_eDriveMode::Drive: break;
  }
  // The speed aimed at: each slice ahead allows its own speed plus what braking gives on the
  // way there.
  double dAimed = m_stTuning.dTopSpeed;
  const int iAhead = static_cast<int>(std::ceil(dSpeed * dSpeed / (2 * m_stTuning.dBrakingRate) / C_dSlice)) + 4;
  for (int k = 0; k <= iAhead; ++k) {
    const double v = m_stTuning.dSpeedShare * m_a_dSpeed[(m_iSlice + k) % iN];
    dAimed = std::min(dAimed, std::sqrt(v * v + 2 * m_stTuning.dBrakingRate * k * C_dSlice));
  }
  if (bBehind) dAimed = std::min(dAimed, m_stTuning.dTurnSpeed);
  m_dAimed = dAimed;
  if (dSpeed < dAimed - m_stTuning.dSpeedBand) a_ucKeys.push_back(TST_C_ucAccelerate);
  else if (dSpeed > dAimed + m_stTuning.dSpeedBand) a_ucKeys.push_back(TST_C_ucBrake);
  return a_ucKeys;
}

std::string TST_stDriveSummary::fn_sText() const {
  char sz[512];
  std::snprintf(sz, sizeof sz,
                "driver: %llu states, laps %d, results %d, escaped %d, off centre %.1f m, top %.1f m/s, stuck %d%s%.*s",
                static_cast<unsigned long long>(ullStates), static_cast<int>(lMaxLaps), bResults ? 1 : 0,
                bEscaped ? 1 : 0, dMaxOffCentre, dMaxSpeed, iStuck, sError.empty() ? "" : ", error: ", 300,
                sError.c_str());
  return sz;
}

TST_cDriverChannel::TST_cDriverChannel(const std::string &sFolder, const stWrtTrackLayout &stLayout,
                                       bool bEscapeAfterResults, const TST_stDriverTuning &stTuning)
    : m_sSocket(TST_fn_szShortFolder() + "/driver.sock"), m_sStates(sFolder + "/driver.states"),
      m_xDriver(stLayout, stTuning), m_bEscape(bEscapeAfterResults) {
  unlink(m_sSocket.c_str());
  const int iListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool bOk = iListen >= 0 && PLT_fn_iBindUnixSocket(iListen, m_sSocket.c_str()) == 0 && listen(iListen, 2) == 0;
  if (!bOk) {
    m_stSummary.sError = "cannot listen on " + m_sSocket;
    if (iListen >= 0) close(iListen);
    return;
  }
  m_xThread = std::thread([this, iListen] { fn_vRun(iListen); });
}

TST_cDriverChannel::~TST_cDriverChannel() {
  m_bStop = true;
  if (m_xThread.joinable()) m_xThread.join();
  unlink(m_sSocket.c_str());
}

TST_stDriveSummary TST_cDriverChannel::fn_stSummary() const {
  std::lock_guard<std::mutex> xLock(m_xLock);
  return m_stSummary;
}

void TST_cDriverChannel::fn_vRun(int iListen) {
  while (!m_bStop) {
    pollfd stPoll{iListen, POLLIN, 0};
    if (poll(&stPoll, 1, 50) <= 0) continue;
    const int iConn = accept4(iListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (iConn < 0) continue;
    fn_vServe(iConn);
    close(iConn);
  }
  close(iListen);
}

void TST_cDriverChannel::fn_vServe(int iConn) {
  std::ofstream xStates(m_sStates, std::ios::app);
  std::vector<uint8_t> a_ucHeld;
  std::string sBuffer;
  int iResultsFrames = 0, iEscapeStep = 0;
  m_xDriver.fn_vNewRace();
  while (!m_bStop) {
    // One state line.
    size_t ulEnd;
    while ((ulEnd = sBuffer.find('\n')) == std::string::npos) {
      pollfd stPoll{iConn, POLLIN, 0};
      if (m_bStop) return;
      if (poll(&stPoll, 1, 50) <= 0) continue;
      char a_c[4096];
      const ssize_t l = recv(iConn, a_c, sizeof a_c, 0);
      if (l <= 0) return; // the game closed the channel
      sBuffer.append(a_c, static_cast<size_t>(l));
    }
    const std::string sLine = sBuffer.substr(0, ulEnd);
    sBuffer.erase(0, ulEnd + 1);
    TST_stCarState st;
    if (!TST_fn_bParseCarState(sLine, &st)) {
      std::lock_guard<std::mutex> xLock(m_xLock);
      m_stSummary.sError = "not a state: " + sLine.substr(0, 200);
      return;
    }
    std::vector<uint8_t> a_ucWanted;
    std::string sExtra;
    if (!st.bResults) {
      a_ucWanted = m_xDriver.fn_a_ucKeys(st);
    } else {
      m_xDriver.fn_vNewRace(); // a next race starts on the grid
      if (m_bEscape && ++iResultsFrames > C_iResultsFrames) {
        // Escape, pressed and held while the results board stays (the game ends the race
        // once a frame reads it, and then releases it and sends no more states), released
        // after C_iEscapeAnswers answers at most, then the channel ends.
        if (iEscapeStep == 0) sExtra = " +0x01";
        else if (iEscapeStep == C_iEscapeAnswers) sExtra = " -0x01 end";
        ++iEscapeStep;
        std::lock_guard<std::mutex> xLock(m_xLock);
        m_stSummary.bEscaped = true;
      }
    }
    std::string sAnswer;
    char szKey[8];
    for (uint8_t uc : a_ucHeld)
      if (std::find(a_ucWanted.begin(), a_ucWanted.end(), uc) == a_ucWanted.end()) {
        std::snprintf(szKey, sizeof szKey, " -0x%02X", uc);
        sAnswer += szKey;
      }
    for (uint8_t uc : a_ucWanted)
      if (std::find(a_ucHeld.begin(), a_ucHeld.end(), uc) == a_ucHeld.end()) {
        std::snprintf(szKey, sizeof szKey, " +0x%02X", uc);
        sAnswer += szKey;
      }
    a_ucHeld = a_ucWanted;
    sAnswer += sExtra;
    {
      std::lock_guard<std::mutex> xLock(m_xLock);
      TST_stDriveSummary &s = m_stSummary;
      if (s.ullStates % 10 == 0 && xStates)
        xStates << sLine << " | slice " << m_xDriver.fn_iSlice() << " off " << m_xDriver.fn_dOffCentre() << " aim "
                << m_xDriver.fn_dAimedSpeed() << " steer " << m_xDriver.fn_dWantedSteer() << " mode "
                << static_cast<int>(m_xDriver.fn_eMode()) << " |" << sAnswer << std::endl;
      ++s.ullStates;
      s.lMaxLaps = std::max(s.lMaxLaps, st.lLaps);
      s.bResults = s.bResults || st.bResults;
      if (!st.bResults) s.dMaxOffCentre = std::max(s.dMaxOffCentre, m_xDriver.fn_dOffCentre());
      s.dMaxSpeed = std::max(s.dMaxSpeed, std::hypot(st.a_dVelocity[0], st.a_dVelocity[1]));
      s.iStuck = m_xDriver.fn_iStuckCount();
    }
    if (!fn_bSendAll(iConn, sAnswer + "\n")) return;
    if (iEscapeStep > C_iEscapeAnswers) return;
  }
}

TST_cLogFlag::TST_cLogFlag(const std::string &sLog, const std::string &sAfter, const std::string &sText,
                           const std::string &sFlag) {
  unlink(sFlag.c_str());
  m_xThread = std::thread([this, sLog, sAfter, sText, sFlag] {
    while (!m_bStop) {
      std::ifstream xIn(sLog);
      std::stringstream xS;
      xS << xIn.rdbuf();
      const std::string s = xS.str();
      const size_t ulAfter = s.find(sAfter);
      if (ulAfter != std::string::npos && s.find(sText, ulAfter + sAfter.size()) != std::string::npos) {
        std::ofstream(sFlag) << sText << "\n";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

TST_cLogFlag::~TST_cLogFlag() {
  m_bStop = true;
  if (m_xThread.joinable()) m_xThread.join();
}
