#pragma once
// Numbered image and melody slots of handsets without a file system, through the
// maker's "IMX" and "MEX" command families: capacity, a slot's information,
// deletion, and writing a slot as a header with size and CRC-32 answered by a
// prompt, then blocks, each answered by the next prompt, until the phone's OK.
#include "VLMGSMAPI/FileSystem.h"
#include "VLMGSMAPI/GsmBase.h"
#include "VLMGSMAPI/VlmGsmApi.h"

#include <functional>
#include <string>

// From "AT+IMXW?"; answer numbers 9 and 8 are kept in this order.
struct GSM_I2P_CAPACITY {
    DWORD firstSlot;
    DWORD lastSlot;
    DWORD usedSlots;
    DWORD number4;
    DWORD number5;
    DWORD number6;
    DWORD blockSize;   // the block size for WriteImage
    DWORD number9;
    DWORD number8;
    DWORD number10;
    DWORD number11;
};

// From "AT+MEXW?".
struct GSM_M2P_CAPACITY {
    DWORD firstSlot;
    DWORD lastSlot;
    DWORD usedSlots;
    DWORD maxSize;     // the largest melody in bytes
    DWORD number5;
    DWORD number6;
    DWORD blockSize;   // the block size for WriteMelody
    DWORD number8;
};

struct GSM_I2P_READINFO {
    int index = 0;
    std::string name;  // converted from UTF-8 to the ANSI code page
    int number3 = 0;
    int number4 = 0;
    int number5 = 0;
    int number6 = 0;
    int number7 = 0;
    int number8 = 0;
    int number9 = 0;
};

// The melody class sent with "+MEXW"; the melody sender chooses the values.
enum GSM_M2P_FILE_T : int {};

// A melody slot's information, and the record of a melody write.
struct GSM_M2P_READINFO {
    int slot = 0;
    std::string name;
    DWORD size = 0;    // bytes
    GSM_M2P_FILE_T type = GSM_M2P_FILE_T{};
};

// An image write, in the order of the "+IMXW" fields.
struct GSM_I2P_WRITEINFO {
    int slot = 0;
    std::string name;
    int type = 0;
    DWORD size = 0;    // bytes
    int width = 0;
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;
    int bitsPerPixel = 0;
    int value1 = 1;
    int value2 = 0;
};

enum GSM_IM2P_TRANSFER_STATUS : int {
    GSM_IM2P_START = 0,   // GSM_IM2P_STARTINFO*; false cancels
    GSM_IM2P_BLOCK = 1,   // GSM_FS_BLOCKINFO* of the block the phone took; false cancels
    GSM_IM2P_ERROR = 2,   // not reported by these uploads
    GSM_IM2P_DONE = 3,    // null
};

struct GSM_IM2P_STARTINFO {
    int slot;
    std::string name;
    DWORD size;
};

using GSM_IM2P_CALLBACK = std::function<bool(GSM_IM2P_TRANSFER_STATUS status, void* data)>;

// The phone reports an empty slot with this code.
constexpr GSM_ERROR GSM_E_EMPTY_SLOT = GSMCmeError(22);

class VLMGSMAPI_API CGSMI2P : public _CGSMBase {
public:
    static constexpr DWORD kBlockTimeoutMs = 8000;

    // The capacity, information and delete commands throw _gsm_error.
    void GetCapacity(GSM_I2P_CAPACITY& capacity);
    void ReadImageInfo(int slot, GSM_I2P_READINFO* info);
    void DeleteImage(int slot);
    // Writes `length` bytes of data, which must be the record's size. Throws for
    // a refused header, a lost link and a block time-out; returns 0, E_ABORT for
    // a cancel, or the phone's own code when it refuses a block.
    GSM_ERROR WriteImage(const GSM_I2P_WRITEINFO* info, unsigned blockSize, const void* data, size_t length,
                         const GSM_IM2P_CALLBACK& callback);

    static bool ParseCapacity(const CCommParam& param, GSM_I2P_CAPACITY& capacity);
    static bool ParseImageInfo(const CCommParam& param, GSM_I2P_READINFO& info);
};

class VLMGSMAPI_API CGSMM2P : public _CGSMBase {
public:
    static constexpr DWORD kBlockTimeoutMs = 8000;

    void GetCapacity(GSM_M2P_CAPACITY& capacity);
    void ReadMelodyInfo(int slot, GSM_M2P_READINFO* info);
    void DeleteMelody(int slot);
    GSM_ERROR WriteMelody(const GSM_M2P_READINFO* info, unsigned blockSize, const void* data, size_t length,
                          const GSM_IM2P_CALLBACK& callback);

    static bool ParseCapacity(const CCommParam& param, GSM_M2P_CAPACITY& capacity);
    static bool ParseMelodyInfo(const CCommParam& param, GSM_M2P_READINFO& info);
};
