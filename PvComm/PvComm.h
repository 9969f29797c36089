#pragma once
// The serial link transport: one port (a COM port or the IrCOMM link), its
// reader/status and writer threads, and the request/response exchange that ends
// when a terminal pattern has been received.
//
// The comm records, the modem status bits and the flow-control record are the
// serial layer's.
#include "Platform/Serial/CommTypes.h"
#include "Platform/Win/WinTypes.h"
#include "Platform/Win/Window.h"
#include "PvComm/PvCommApi.h"

#include <atomic>
#include <cstdint>

// A terminal pattern. The text is not owned: it must outlive every use of the
// pattern (the command library uses string literals).
class PVCOMM_API CTCPattern {
public:
    CTCPattern();
    CTCPattern(const char* text, bool atEnd);
    CTCPattern(const CTCPattern& other);
    CTCPattern& operator=(const CTCPattern& other);

    // Where the pattern matches in the buffer, or null. At the end: the last len
    // bytes equal text. Anywhere: the first occurrence in the buffer read as
    // NUL-terminated text (the search stops at the first NUL byte).
    const char* CompleteCheck(const char* buffer, DWORD length) const;

    const char* text;
    uint32_t len;
    bool atEnd;
};

// How a reply framed by its own byte count stands. A file-block download carries
// binary data in which a terminal pattern may occur by chance, so the request's
// framing check decides before any pattern is tested.
enum TCPFraming : uint32_t {
    // Not a counted reply (yet): the patterns decide on the whole response.
    TCP_FRAMING_NONE = 0,
    // The counted bytes are not all in: the exchange goes on, no pattern is tested.
    TCP_FRAMING_PARTIAL = 1,
    // The counted bytes are all in: the patterns are tested on the bytes behind
    // *offset only (positions stay positions in the whole response).
    TCP_FRAMING_BEHIND = 2,
    // The reply is complete: the exchange ends with tcpPosition = response + *offset.
    TCP_FRAMING_COMPLETE = 3,
};

// Called on the reader thread with the whole response so far (responseLen bytes,
// NUL behind them); stores an offset into the response for BEHIND and COMPLETE.
// It must not block and must not touch the request object.
using TCPFramingCheck = TCPFraming (*)(const char* response, DWORD responseLen, DWORD* offset, void* context);

// One request/response transaction. Nothing is owned: request bytes and patterns
// are referenced and must outlive the exchange; the response lives inside.
class PVCOMM_API CCommParam {
public:
    static constexpr uint32_t kResponseSize = 1024;
    static constexpr uint32_t kMaxResponseLen = kResponseSize - 1;
    static constexpr uint32_t kMaxPatterns = 10;
    static constexpr uint32_t kMaxStaticPatterns = 10;

    CCommParam();
    CCommParam(const char* bytes, DWORD length);
    CCommParam(const char* bytes, DWORD length, CTCPattern& pattern);
    explicit CCommParam(const char* text);
    CCommParam(const char* text, CTCPattern& pattern);
    CCommParam(const CCommParam& other);
    CCommParam& operator=(const CCommParam& other);
    ~CCommParam();

    // New request bytes; the response is emptied, patterns and tcpPosition kept.
    void SetRequest(const char* bytes, DWORD length);
    void SetRequest(const char* text);

    const char* GetRequest(DWORD* length) const;
    // The response, NUL-terminated.
    const char* GetResponse(DWORD* length) const;

    // Empties the response.
    void Init();
    // Appends received bytes behind the ones already in. At most 1023 bytes are
    // kept; bytes beyond that are dropped rather than written past the buffer.
    void AppendResponse(const char* bytes, DWORD length);
    // The pattern object must live as long as the request. An eleventh pattern is
    // ignored.
    void AddTCPattern(CTCPattern& pattern);

    // True when a terminal pattern matches the response: the own patterns in the
    // order added, then the static table. An anywhere pattern counts only once the
    // line it is on has ended (a line feed at or behind its last byte), so an error
    // reply split inside its number classifies with the whole number. The framing
    // check, when set, decides first.
    bool CompleteCheck();
    const char* GetTCPPosition() const;

    // A framing check of the request's own (null: none). Kept by SetRequest.
    void SetFramingCheck(TCPFramingCheck check, void* context);

    // Copies the pattern (not its text) into the next slot of the static table. An
    // eleventh pattern is ignored.
    static void AddStaticTCPattern(CTCPattern& pattern);

    const char* request;
    uint32_t requestLen;
    char response[kResponseSize];
    uint32_t responseLen;
    CTCPattern* patterns[kMaxPatterns];
    uint32_t patternCount;
    const char* tcpPosition;
    TCPFramingCheck framingCheck;
    void* framingContext;

    static CTCPattern StaticTCP[kMaxStaticPatterns];
    static uint32_t cntStaticTCP;
};

// The line-status message to the status window; posted, never sent.
constexpr UINT WM_COMMSTATUS = WM_USER + 1000;
// wParam of WM_COMMSTATUS.
constexpr WPARAM COMMSTATUS_MODEM = 0;      // lParam: the modem status bits (MS_CTS_ON ...)
constexpr WPARAM COMMSTATUS_QUEUE = 1;      // lParam: address of the status record
constexpr WPARAM COMMSTATUS_PORTFAILED = 2; // lParam: 0

// The module-wide status record whose address travels with every wParam 1 post.
// The reader thread rewrites it while the status window reads it, hence atomics.
struct COMM_STATUS_RECORD {
    std::atomic<DWORD> flags;      // COMSTAT flag word (bit 0: waiting for CTS)
    std::atomic<DWORD> inQueue;    // bytes in the input queue
    std::atomic<DWORD> outQueue;   // bytes in the output queue
};

// The system error numbers COMM_Communicate returns.
constexpr DWORD COMM_OK = ERROR_SUCCESS_CODE;
constexpr DWORD COMM_WAIT_FAILED = ERROR_INVALID_FUNCTION_CODE;
constexpr DWORD COMM_LINK_DOWN = ERROR_CONNECTION_ABORTED_CODE;
constexpr DWORD COMM_TIMEOUT = ERROR_TIMEOUT_CODE;

// Port number 0 selects the IrCOMM link, 1 to 255 the COM ports.
constexpr BYTE COMM_IRCOMM_PORT = 0;

PVCOMM_API void COMM_GlobalInit();
PVCOMM_API void COMM_GlobalClean();
PVCOMM_API bool COMM_SetPortNum(BYTE portNum);
PVCOMM_API BYTE COMM_GetPortNum();
PVCOMM_API bool COMM_IsConnected();
PVCOMM_API void COMM_SetSettings(DWORD baudRate, BYTE parity, BYTE byteSize, BYTE stopBits);
PVCOMM_API bool COMM_PortOpen(bool ctsOnly);
PVCOMM_API void COMM_PortClose();
PVCOMM_API void COMM_SetCommEvents(DWORD eventMask, char eventChar);
PVCOMM_API void COMM_SetCommTimeouts(const COMMTIMEOUTS& timeouts);
PVCOMM_API void COMM_SetFlowControl(const CFlowControl& flowControl);
PVCOMM_API void COMM_SetStatusCallback(HWND hWnd, UINT message);

// Sends param's request and waits up to timeoutMs for its reply: 0 a terminal
// pattern matched, 1236 the link is or went down, 1460 time-out, 1 the wait failed.
PVCOMM_API DWORD COMM_Communicate(CCommParam& param, DWORD timeoutMs);
