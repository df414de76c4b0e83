// Fuzz target of the serial link's receiving side.
//
// serialstream: the bytes a serial line delivers to a port, in pieces of up to 50 bytes:
// the frame scanner finds the frames, each is taken by the window protocol (data into the
// reorder list, acknowledgements, the link reset), an acknowledgement frame is sent after
// each piece, and the reassembly hands out packets. Every packet handed out must be whole
// with a valid header, and the library's block must stay whole.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_netsink.h"
#include "net/netlib/netlib_serial.h"
#include "net/netlib/netlib_sockets.h"
#include "net/netlib/netlib_state.h"
#include "tools/writers/netlib_packet_writer.h"

void FZ_fn_vRunSerialStream(const uint8_t *p_uc, size_t ulSize) {
  stNetLib *p_stWas = NetLib_fn_p_stSelected();
  stNetLib *p_st = NetLib_fn_p_stCreateInstance();
  NetLib_fn_vSelect(p_st);
  if (NetLib_fn_ucInit(204800, 0, 0) == NetLib_C_ucOk) {
    stSerialPort stPort{};
    stPort.p_ucStageBuffer = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(NetLib_C_ulStageSize));
    if (stPort.p_ucStageBuffer && NetLib_fn_bInitSerialLink(&stPort, 4, 35, 4, 11)) {
      std::vector<uint8_t> a_ucLine;
      uint32_t ulNow = 1000;
      for (size_t ulAt = 0; ulAt < ulSize; ulAt += 50) {
        a_ucLine.insert(a_ucLine.end(), p_uc + ulAt, p_uc + std::min(ulSize, ulAt + 50));
        for (;;) {
          uint32_t ulSkip = 0;
          const bool bFound =
              NetLib_fn_bFindSerialFrame(a_ucLine.data(), static_cast<uint32_t>(a_ucLine.size()), &ulSkip);
          a_ucLine.erase(a_ucLine.begin(), a_ucLine.begin() + ulSkip);
          if (!bFound) break;
          NetLib_fn_vTakeSerialFrame(&stPort, a_ucLine.data(), ulNow);
          a_ucLine.erase(a_ucLine.begin(), a_ucLine.begin() + NetLib_C_ulFrameSize);
        }
        ulNow += 7;
        NetLib_fn_bFillSerialSlot(&stPort, ulNow);
        const uint8_t ucSlot = NetLib_fn_ucNextSerialFrame(&stPort, ulNow);
        if (ucSlot < 254) NetLib_fn_vMarkSerialSent(&stPort, ucSlot, ulNow);
        uint8_t *p_ucPacket = nullptr;
        while (NetLib_fn_ucReassembleSerial(&stPort, &p_ucPacket) == 0) {
          uint8_t a_ucHeader[NetLib_C_ulHeaderSize];
          std::memcpy(a_ucHeader, p_ucPacket, sizeof a_ucHeader);
          if (!NetLib_fn_bTakeHeader(a_ucHeader) || NetLib_fn_ucCheckDataChecksum(p_ucPacket) != 0) std::abort();
          NetLib_fn_vFree(p_ucPacket);
        }
        FZ_fn_vCheckNetBlock();
      }
    }
    NetLib_fn_vFreeSerialLink(&stPort);
    NetLib_fn_vFree(stPort.p_ucStageBuffer);
  }
  NetLib_fn_vDestroyInstance(p_st);
  NetLib_fn_vSelect(p_stWas);
}

void FZ_fn_vSeedSerialStream(std::vector<tdaFzBytes> *p_a) {
  stWrtNetPacket stP;
  stP.ucSource = 20;
  stP.a_ucData = {1, 2, 3, 4, 5, 6, 7};
  tdaWrtBytes a_ucStream = WRT_fn_aNetPacket(stP);
  stP.a_ucData.assign(100, 0xA3);
  const tdaWrtBytes a_ucTwo = WRT_fn_aNetPacket(stP);
  a_ucStream.insert(a_ucStream.end(), a_ucTwo.begin(), a_ucTwo.end());
  std::vector<tdaFzBytes> a_aFrames;
  for (size_t ulAt = 0, ulSeq = 0; ulAt < a_ucStream.size(); ulAt += 30, ++ulSeq) {
    tdaFzBytes a(36);
    NetLib_fn_vBuildSerialFrame(a.data(), static_cast<uint8_t>(ulSeq), 255,
                                static_cast<uint8_t>(std::min<size_t>(30, a_ucStream.size() - ulAt)),
                                a_ucStream.data() + ulAt);
    a_aFrames.push_back(a);
  }
  tdaFzBytes aInOrder = {0x00, 0xA3, 0x12};
  for (const tdaFzBytes &a : a_aFrames) aInOrder.insert(aInOrder.end(), a.begin(), a.end());
  p_a->push_back(aInOrder);
  tdaFzBytes aShuffled;
  for (size_t i : {2, 0, 1, 1, 4, 3})
    if (i < a_aFrames.size()) aShuffled.insert(aShuffled.end(), a_aFrames[i].begin(), a_aFrames[i].end());
  p_a->push_back(aShuffled);
  tdaFzBytes aReset(36);
  NetLib_fn_vBuildSerialFrame(aReset.data(), 255, 255, 0, nullptr);
  aReset[6] = NetLib_C_ucResetRequest;
  aReset[7] = 9;
  NetLib_fn_vWrite16(aReset.data() + 1, NetLib_fn_uwSerialChecksum(aReset.data()));
  aReset.insert(aReset.end(), aInOrder.begin(), aInOrder.end());
  p_a->push_back(aReset);
}
