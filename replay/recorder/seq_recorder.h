// The sequence recorder: a sequence is a named series of frames, each frame one keyframe
// per channel. A channel type turns a live object into a keyframe and back; a storage
// driver keeps the frames (seq_file.h: ".seq" files, seq_memory.h: the recorder heap).
// This core ties them together: the two registries, the sequence object and the ring of
// open sequences, the operations on a sequence, channel lists, target sets and copy.
//
// Every operation returns a signed 32-bit value: non-negative on success (0, an index or
// a frame number), else one of the error codes below. The recorder knows nothing of the
// game: the game registers its channel types through the channel-type init table. All
// memory comes from the recorder heap (seq_heap.h). Game thread only.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t SEQ_C_lErrFailure = -1; // a channel type refused, a frame not found again, memory in a compound step
constexpr int32_t SEQ_C_lErrRead = -2;    // a read came short; a frame at or beyond the frame count
constexpr int32_t SEQ_C_lErrWrite = -3;
constexpr int32_t SEQ_C_lErrMemory = -4;   // out of memory; storage-driver registry full
constexpr int32_t SEQ_C_lErrNotOpen = -5;  // no driver record, file closed, channel beyond the count
constexpr int32_t SEQ_C_lErrArgument = -6; // a null object or name, an unusable kind
constexpr int32_t SEQ_C_lErrOpen = -7;     // creating or opening a file failed
constexpr int32_t SEQ_C_lErrClose = -8;
constexpr int32_t SEQ_C_lErrAccess = -9; // not allowed in the current access mode
constexpr int32_t SEQ_C_lErrNameTaken = -10;
constexpr int32_t SEQ_C_lErrNoSuchDriver = -11; // bad driver index; the named sequence does not exist
constexpr int32_t SEQ_C_lErrOtherDriver = -12;  // another driver's sequence; locating a frame failed
constexpr int32_t SEQ_C_lErrFrameRange = -13;
constexpr int32_t SEQ_C_lErrVersion = -14;
constexpr int32_t SEQ_C_lErrDriverInit = -16;
constexpr int32_t SEQ_C_lErrNotSequenceFile = -17;
constexpr int32_t SEQ_C_lErrHeaderOffsets = -18;
constexpr int32_t SEQ_C_lErrCannotCopy = -19;

constexpr int32_t SEQ_C_lNbMaxDrivers = 5;
constexpr int32_t SEQ_C_lNbMaxTypes = 10;
constexpr int32_t SEQ_C_lNbMaxListChannels = 100;
constexpr int32_t SEQ_C_lIndexMapSize = 26;
// Mend: 1500 cells, not 1000: every open segment of the replay ring holds a cell per car
// state channel and one for the scene, 45 x 27 = 1215 for a full field of 26 cars (measured);
// with 1000 the last cars of a full field recorded no car state.
constexpr int32_t SEQ_C_lNbCells = 1500;
constexpr int32_t SEQ_C_lCellSize = 16;
constexpr size_t SEQ_C_ulNameSize = 256;
constexpr uint32_t SEQ_C_ulOpenMagic = 0x97856341u;
constexpr int32_t SEQ_C_lFlagVariable = 1; // lFlags bit 0: keyframes have variable size

// Access modes.
constexpr int32_t SEQ_C_lAccessNone = 0;
constexpr int32_t SEQ_C_lAccessRead = 1;
constexpr int32_t SEQ_C_lAccessWrite = 2;
constexpr int32_t SEQ_C_lAccessReadWrite = 4;
// Binding modes of a channel type.
constexpr int32_t SEQ_C_lBindRead = 1;
constexpr int32_t SEQ_C_lBindWrite = 2;
constexpr int32_t SEQ_C_lBindBoth = 3;
// Keyframe-size modes: further pieces follow, the last or only piece, a whole keyframe
// (memory walks), no answer.
constexpr int32_t SEQ_C_lSizeWhole = 0;
constexpr int32_t SEQ_C_lSizeMore = 1;
constexpr int32_t SEQ_C_lSizeLast = 2;
constexpr int32_t SEQ_C_lSizeNone = -1;
// Purpose codes of a decoding state.
constexpr int32_t SEQ_C_lPurposeMeasure = 3;
constexpr int32_t SEQ_C_lPurposeMemory = 4;
constexpr int32_t SEQ_C_lPurposeMemoryFixed = 5;
constexpr int32_t SEQ_C_lPurposeFile = 6;
// Selectors of a binding: a block laid out as the keyframe, the live race, decode
// without output, nothing.
constexpr int32_t SEQ_C_lSelectorBlock = 0;
constexpr int32_t SEQ_C_lSelectorCopy = -3;
constexpr int32_t SEQ_C_lSelectorLive = -2;
constexpr int32_t SEQ_C_lSelectorSkip = -4;
constexpr int32_t SEQ_C_lSelectorNone = -1;

struct stSeqChannelInstance {
  int32_t lType; // registration index of the type
  int32_t lVariant;
  uint8_t *p_ucKeyframe;
  void *p_vParameter;
  int32_t lReserved;
  void *p_vUser;
};

struct stSeqChannel {
  int32_t lType;
  int32_t lVariant;
  void *p_vParameter;    // a heap copy
  uint8_t *p_ucBuffer;   // the channel's keyframe buffer
  uint8_t *p_ucKeyframe; // the current keyframe inside it
  uint8_t *p_ucBufferEnd;
};

struct stSeqBinding {
  int32_t lSelector;
  void *p_vParameter;
  void *p_vTarget; // CreateTarget: the address of the target word to fill
};

struct stSeqExtraBlock {
  int32_t lSize;
  void *p_vData;
};

struct stSeqChannelList {
  int32_t lKind;
  int32_t lFlags;
  int32_t lTag;
  int32_t lNbChannels;
  int32_t *a_lTypes;
  int32_t *a_lVariants;
  void **a_p_vParameters; // null where a channel has no parameter
};

struct stSeqTargetSet {
  int32_t lSelector;
  int32_t lNbChannels;
  int32_t *a_lTypes;
  void **a_p_vParameters;
  void **a_p_vTargets;
};

struct stSeqSequence {
  uint32_t ulMagic; // SEQ_C_ulOpenMagic while open
  int32_t lId;      // number in the ring of open sequences, -1 when not linked
  stSeqSequence *p_stPrev;
  stSeqSequence *p_stNext;
  int32_t lKind; // 2 or 3
  char *szName;
  int32_t lFlags;
  int32_t lNbChannels;
  stSeqChannel *a_stChannels;
  stSeqChannelInstance *a_stInstances;
  stSeqTargetSet *p_stReadTargets;
  stSeqTargetSet *p_stWriteSources;
  int32_t lAccessMode;
  int32_t lNbFrames;
  int32_t lFrameLimit; // negative: no limit
  int32_t lCurrentFrame;
  int32_t lTag;
  int32_t lDriver;
  void *p_vDriverData;
  stSeqExtraBlock *p_stExtra;
  void *p_vUser;
};

struct stSeqStorageDriver {
  int32_t (*p_fn_lInit)(stSeqStorageDriver *p_stDriver);
  // p_vExtra: the extra block's lExtraSize bytes, or null for zeros.
  int32_t (*p_fn_lCreate)(const stSeqChannelList *p_stList, int32_t lFrameLimit, int32_t lExtraSize,
                          const void *p_vExtra, const char *szName);
  int32_t (*p_fn_lOpen)(stSeqSequence *p_stSeq, const char *szName);
  int32_t (*p_fn_lClose)(stSeqSequence *p_stSeq);
  int32_t (*p_fn_lDelete)(const char *szName);
  int32_t (*p_fn_lExists)(const char *szName);
  int32_t (*p_fn_lBeginWrite)(stSeqSequence *p_stSeq);
  int32_t (*p_fn_lBeginRead)(stSeqSequence *p_stSeq);
  int32_t (*p_fn_lBeginReadWrite)(stSeqSequence *p_stSeq);
  int32_t (*p_fn_lRewind)(stSeqSequence *p_stSeq);
  int32_t (*p_fn_lGetFrame)(stSeqSequence *p_stSeq);
  int32_t (*p_fn_lSeek)(stSeqSequence *p_stSeq, int32_t lFrame);
  int32_t (*p_fn_lNext)(stSeqSequence *p_stSeq);
  int32_t (*p_fn_lPrevious)(stSeqSequence *p_stSeq);
  int32_t (*p_fn_lReadChannel)(stSeqSequence *p_stSeq, int32_t lChannel);
  int32_t (*p_fn_lMarkChannel)(stSeqSequence *p_stSeq, int32_t lChannel);
  int32_t (*p_fn_lRename)(const char *szOld, const char *szNew);
  int32_t (*p_fn_lCopy)(const char *szSource, const char *szDestination);
};

struct stSeqChannelType {
  int32_t (*p_fn_lInit)(stSeqChannelType *p_stType);
  int32_t (*p_fn_lClose)();
  int32_t (*p_fn_lOpenInstance)(stSeqChannelInstance *p_stInstance);
  int32_t (*p_fn_lCloseInstance)(stSeqChannelInstance *p_stInstance);
  int32_t (*p_fn_lCreateTarget)(stSeqBinding *p_stBinding);
  int32_t (*p_fn_lPrepareTarget)(stSeqBinding *p_stBinding);
  int32_t (*p_fn_lDestroyTarget)(stSeqBinding *p_stBinding);
  int32_t (*p_fn_lBind)(stSeqChannelInstance *p_stInstance, int32_t lMode, stSeqBinding *p_stBinding);
  int32_t (*p_fn_lResetState)(void *p_vState);
  void *(*p_fn_p_vCreateState)(int32_t lVariant, int32_t lPurpose, int32_t *p_lError);
  int32_t (*p_fn_lFreeState)(void *p_vState);
  // The byte count of the next piece of a keyframe; *p_lMode says what follows.
  int32_t (*p_fn_lKeyframeSize)(stSeqChannelInstance *p_stInstance, void *p_vState, int32_t *p_lMode);
  int32_t (*p_fn_lParameterSize)(stSeqChannelInstance *p_stInstance);
  int32_t (*p_fn_lDecode)(stSeqChannelInstance *p_stInstance, stSeqBinding *p_stBinding);
  int32_t (*p_fn_lEncode)(stSeqChannelInstance *p_stInstance, stSeqBinding *p_stBinding);
  void *p_stExtension; // the type's own record for replay interpolation
};

typedef int32_t (*SEQ_tdpfnRegister)();

// ---- set-up ----

// The storage drivers registered at start-up (file, memory), closed by a null entry.
extern const SEQ_tdpfnRegister SEQ_g_a_p_fnDriverInits[];
// The channel types registered at start-up, closed by a null entry: the game's table
// (set before SEQ_fn_lInit; an empty table by default).
extern const SEQ_tdpfnRegister *SEQ_g_p_a_p_fnTypeInits;
// The sequence folder (data kind 11), ending with a separator.
extern char g_szSeqFolder[SEQ_C_ulNameSize];

int32_t SEQ_fn_lInit();
int32_t SEQ_fn_lInitChannelLayer();
int32_t SEQ_fn_lClose();
int32_t SEQ_fn_lCloseLayer();
int32_t SEQ_fn_lRegisterStorageDriver(stSeqStorageDriver *p_stDriver);
int32_t SEQ_fn_lRegisterChannelType(stSeqChannelType *p_stType);
int32_t SEQ_fn_lGetDriverCount();
stSeqStorageDriver *SEQ_fn_p_stGetDriver(int32_t lDriver);
int32_t SEQ_fn_lGetTypeCount();
stSeqChannelType *SEQ_fn_p_stGetType(int32_t lType);

// ---- records ----

int32_t SEQ_fn_lInitInstance(stSeqChannelInstance *p_stInstance);
int32_t SEQ_fn_lInitBinding(stSeqBinding *p_stBinding);
int32_t SEQ_fn_lClearSequence(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lReleaseSequenceName(stSeqSequence *p_stSeq);
// A heap copy of a name (at most SEQ_C_ulNameSize - 1 characters); null when out of memory.
char *SEQ_fn_szCopyName(const char *szName);

// ---- by storage driver ----

// A new empty sequence whose extra block holds lExtraSize zero bytes.
int32_t SEQ_fn_lCreate(const stSeqChannelList *p_stList, int32_t lFrameLimit, int32_t lExtraSize, int32_t lDriver,
                       const char *szName);
// The same with the extra block's bytes given (null: zeros), written with the header at once.
int32_t SEQ_fn_lCreateWithExtra(const stSeqChannelList *p_stList, int32_t lFrameLimit, int32_t lExtraSize,
                                const void *p_vExtra, int32_t lDriver, const char *szName);
int32_t SEQ_fn_lDelete(int32_t lDriver, const char *szName);
int32_t SEQ_fn_lExists(int32_t lDriver, const char *szName);
int32_t SEQ_fn_lRename(int32_t lDriver, const char *szOld, const char *szNew);
int32_t SEQ_fn_lOpen(stSeqSequence *p_stSeq, int32_t lDriver, const char *szName);
int32_t SEQ_fn_lCloseSequence(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lOpenInstances(stSeqSequence *p_stSeq);

// ---- on an open sequence ----

int32_t SEQ_fn_lEnterWriteMode(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lEnterReadMode(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lEnterReadWriteMode(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lRewind(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lGetCurrentFrame(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lSeek(stSeqSequence *p_stSeq, int32_t lFrame);
int32_t SEQ_fn_lNextFrame(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lPreviousFrame(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lCanReadChannel(stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lMarkChannel(stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lBindChannels(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet, int32_t lMode);
int32_t SEQ_fn_lBeginWriting(stSeqSequence *p_stSeq, stSeqTargetSet *p_stWriteSources);
int32_t SEQ_fn_lBeginReading(stSeqSequence *p_stSeq, stSeqTargetSet *p_stReadTargets);
int32_t SEQ_fn_lBeginReadWrite(stSeqSequence *p_stSeq, stSeqTargetSet *p_stRead, stSeqTargetSet *p_stWrite);
int32_t SEQ_fn_lSetWriteSources(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet);
int32_t SEQ_fn_lSetReadTargets(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet);
int32_t SEQ_fn_lSetTargets(stSeqSequence *p_stSeq, stSeqTargetSet *p_stRead, stSeqTargetSet *p_stWrite);
int32_t SEQ_fn_lReadChannel(stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lDecodeChannel(stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lSkipChannel(stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lWriteChannel(stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lEncodeChannel(stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lReadFrame(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lWriteFrame(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lSkipFrame(stSeqSequence *p_stSeq);
int32_t SEQ_fn_lCut(stSeqSequence *p_stSeq, int32_t lFrame);

// ---- accessors ----

int32_t SEQ_fn_lGetChannelCount(const stSeqSequence *p_stSeq);
int32_t SEQ_fn_lGetChannelType(const stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lGetChannelVariant(const stSeqSequence *p_stSeq, int32_t lChannel);
void *SEQ_fn_p_vGetChannelParameter(const stSeqSequence *p_stSeq, int32_t lChannel);
uint8_t *SEQ_fn_p_ucGetChannelKeyframe(const stSeqSequence *p_stSeq, int32_t lChannel);
stSeqChannelInstance *SEQ_fn_p_stGetInstance(const stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lSetInstanceUser(stSeqSequence *p_stSeq, int32_t lChannel, void *p_vUser);
void *SEQ_fn_p_vGetInstanceUser(const stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lGetInstanceReserved(const stSeqSequence *p_stSeq, int32_t lChannel);
int32_t SEQ_fn_lGetTag(const stSeqSequence *p_stSeq);
void *SEQ_fn_p_vGetExtra(const stSeqSequence *p_stSeq, int32_t *p_lSize);
int32_t SEQ_fn_lSetUser(stSeqSequence *p_stSeq, void *p_vUser);
void *SEQ_fn_p_vGetUser(const stSeqSequence *p_stSeq);
stSeqTargetSet *SEQ_fn_p_stGetTargetSet(const stSeqSequence *p_stSeq, int32_t lMode);
int32_t SEQ_fn_lGetBinding(const stSeqSequence *p_stSeq, int32_t lMode, int32_t lChannel, stSeqBinding *p_stBinding);
void *SEQ_fn_p_vGetBindingTarget(const stSeqBinding *p_stBinding);
void *SEQ_fn_p_vGetTypeExtension(int32_t lType);
int32_t SEQ_fn_lGetAccessMode(const stSeqSequence *p_stSeq);
// The most recently opened sequence, null when none is open.
stSeqSequence *SEQ_fn_p_stGetRingHead();

// ---- channel-type calls for the storage drivers ----

int32_t SEQ_fn_lParameterSize(int32_t lType, int32_t lVariant);
int32_t SEQ_fn_lFixedKeyframeSize(int32_t lType, int32_t lVariant, void *p_vParameter, uint8_t *p_ucKeyframe);
int32_t SEQ_fn_lKeyframeSize(int32_t lType, int32_t lVariant, void *p_vParameter, uint8_t *p_ucKeyframe, void *p_vState,
                             int32_t *p_lMode);
void *SEQ_fn_p_vCreateTypeState(int32_t lType, int32_t lVariant, int32_t lPurpose, int32_t *p_lError);
int32_t SEQ_fn_lResetTypeState(int32_t lType, void *p_vState);
int32_t SEQ_fn_lFreeTypeState(int32_t lType, void *p_vState);
// A variant below -4 handed to a channel type becomes -3.
int32_t SEQ_fn_lTypeVariant(int32_t lVariant);

// ---- shared services ----

extern int32_t g_a_lSeqIndexMap[SEQ_C_lIndexMapSize];
int32_t SEQ_fn_lSetIndexMap(int32_t lStart, int32_t lCount, const int32_t *a_lValues);
int32_t SEQ_fn_lGetIndexMap(int32_t lStart, int32_t lCount, int32_t *a_lValues);
int32_t SEQ_fn_lMapIndex(int32_t lIndex);

int32_t SEQ_fn_lDeclareRecording(stSeqSequence *p_stSeq, int32_t lDriver, const char *szName);
int32_t SEQ_fn_lStartDeclaredRecording();
int32_t SEQ_fn_lEndDeclaredRecording();
int32_t SEQ_fn_lGetRecordingState();
// The game layer's view of the declared recording.
stSeqSequence *SEQ_fn_p_stGetDeclaredSequence();
const char *SEQ_fn_szGetDeclaredName();
int32_t SEQ_fn_lGetDeclaredDriver();
int32_t SEQ_fn_lSetDeclaredOpened(int32_t lOpened);

// Links the pool: cell i to i + 1, the last to -1, head 0.
void SEQ_fn_vInitCellPool();
void *SEQ_fn_p_stAllocCell();
int32_t SEQ_fn_lFreeCell(void *p_vCell);

// ---- channel lists, target sets and copy ----

int32_t SEQ_fn_lBeginChannelList(int32_t lKind, int32_t lFlags, int32_t lTag);
int32_t SEQ_fn_lAddChannel(int32_t lType, int32_t lVariant, const void *p_vParameter);
int32_t SEQ_fn_lBuildChannelList(stSeqChannelList *p_stList);
int32_t SEQ_fn_lFreePendingParameters();
int32_t SEQ_fn_lGetListKind();
int32_t SEQ_fn_lSetListKind(int32_t lKind);
int32_t SEQ_fn_lGetListFlags();
int32_t SEQ_fn_lSetListFlags(int32_t lFlags);
int32_t SEQ_fn_lGetListTag();
int32_t SEQ_fn_lSetListTag(int32_t lTag);
int32_t SEQ_fn_lGetPendingCount();

int32_t SEQ_fn_lFreeChannelList(stSeqChannelList *p_stList);
int32_t SEQ_fn_lGetSequenceChannelList(const stSeqSequence *p_stSeq, stSeqChannelList *p_stList);
int32_t SEQ_fn_lGetListChannel(const stSeqChannelList *p_stList, int32_t lChannel, int32_t *p_lVariant,
                               void **pp_vParameter);
int32_t SEQ_fn_lGetListCount(const stSeqChannelList *p_stList);
int32_t SEQ_fn_lSetListVariants(stSeqChannelList *p_stList, int32_t lVariant);

int32_t SEQ_fn_lSetUpChannels(stSeqSequence *p_stSeq, const stSeqChannelList *p_stList, int32_t lCapacity,
                              const char *szName);
int32_t SEQ_fn_lTearDownChannels(stSeqSequence *p_stSeq);

stSeqTargetSet *SEQ_fn_p_stCreateTargetSet(const stSeqChannelList *p_stList, int32_t lSelector);
int32_t SEQ_fn_lPrepareTargetSet(stSeqTargetSet *p_stSet);
int32_t SEQ_fn_lFreeTargetSet(stSeqTargetSet *p_stSet);
stSeqTargetSet *SEQ_fn_p_stCreateSequenceTargets(const stSeqSequence *p_stSeq, int32_t lSelector);

int32_t SEQ_fn_lCopy(int32_t lSourceDriver, const char *szSource, int32_t lDestDriver, const char *szDest);
// Copies the keyframes of the listed channels (all channels when a_lChannels is null) for
// up to the smaller of the source's frame count and the destination's frame limit.
int32_t SEQ_fn_lCopyFrames(stSeqSequence *p_stSource, stSeqSequence *p_stDest, const int32_t *a_lChannels,
                           int32_t lNbListed);
