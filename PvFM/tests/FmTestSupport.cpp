/*
 * Lets the file manager's tests run without a user: message boxes are recorded and answered with
 * OK, dialogs are found by polling and handed to the test, and sound goes to a player that only
 * counts. Environment and FakeSound change process-wide hooks in their constructors and undo that
 * in their destructors, so they must live as long as the code that uses the hooks. The sample
 * writers build small images, a silent WAV and an MMF header, and throw or pad where a
 * half-written sample would mislead a test.
 */
#include "PvFM/tests/FmTestSupport.h"

#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <QPainter>

#include <cstring>
#include <stdexcept>

namespace fmtest {

Environment::Environment()
{
    // A library that fails to load throws before a hook is changed. That matters because the
    // destructor does not run for an object whose constructor threw.
    std::string error;
    auto library = CResourceLibrary::Load(PVRES_PATH, &error);
    if (!library)
        throw std::runtime_error("PvRes: " + error);
    m_previous = SetCurrentResourceLibrary(library);
    // The handler captures `this`, so it must be removed before the object goes. The lock lets
    // boxes raised on a worker thread be recorded while the test reads the list.
    m_previousBoxes = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT) {
        std::lock_guard lock(m_lock);
        m_boxes.push_back(text);
        return IDOK;
    });
}

Environment::~Environment()
{
    // Undone in the reverse order of the constructor.
    SetMessageBoxHandler(m_previousBoxes);
    SetCurrentResourceLibrary(m_previous);
}

std::vector<std::string> Environment::Boxes() const
{
    std::lock_guard lock(m_lock);
    return m_boxes;
}

void Environment::ClearBoxes()
{
    std::lock_guard lock(m_lock);
    m_boxes.clear();
}

void WhenModalOpensOver(QWidget* below, std::function<void(QWidget*)> answer)
{
    // The function holds a shared pointer to itself so that it can schedule itself again. It looks
    // once the event loop next runs, then every 5 ms until a dialog is found, with no limit of its
    // own.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [below, answer, poll] {
        // The newest visible dialog window other than `below` and the windows under it.
        QWidget* modal = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == below || !window->isVisible() || !qobject_cast<QDialog*>(window))
                continue;
            bool under = false;
            // The walk through the parents leaves out the dialogs that `below` itself stands on,
            // since they are visible too.
            for (QWidget* w = below; w; w = w->parentWidget())
                under |= w == window;
            if (!under && (!modal || window->isAncestorOf(modal) == false))
                modal = window;
        }
        // Qt's active modal window, when it is not `below`, takes precedence over what the scan
        // found.
        if (QWidget* active = QApplication::activeModalWidget(); active && active != below && active->isVisible())
            modal = active;
        if (!modal) {
            QTimer::singleShot(5, *poll);
            return;
        }
        // The answer runs once. Emptying the function afterwards breaks the cycle between it and
        // its own pointer; the timer executes a copy, so the running code is not destroyed.
        answer(modal);
        *poll = nullptr;
    };
    QTimer::singleShot(0, *poll);
}

std::string Text(unsigned id)
{
    std::string text;
    LoadResourceText(id, text);
    return text;
}

FakeSound::FakeSound()
{
    // The factory keeps its own reference to the player, so each backend it makes reports into the
    // same counters.
    SetSoundBackendFactory([p = player] { return std::make_unique<FakeSoundBackend>(p); });
}

FakeSound::~FakeSound()
{
    // Sets an empty factory rather than an earlier one, unlike Environment, so two FakeSound
    // objects should not overlap.
    SetSoundBackendFactory({});
}

void WriteImage(const std::filesystem::path& file, int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QPainter painter(&image);
    painter.setBrush(QColor(240, 200, 40));
    // The ellipse is inset by an eighth on each side: 15 and 10 pixels for an image of 120 by 80.
    painter.drawEllipse(QRect(0, 0, width, height).adjusted(width / 8, height / 8, -width / 8, -height / 8));
    // The painter has to let go of the image before it is saved.
    painter.end();
    // Qt can read GIF but not write it, hence the PNG bytes.
    const std::string kind = std::strcmp(format, "JPG") == 0 ? "JPEG" : std::strcmp(format, "GIF") == 0 ? "PNG" : format;
    if (!image.save(QString::fromStdString(file.string()), kind.c_str()))
        throw std::runtime_error("cannot write " + file.string());
}

void WriteWav(const std::filesystem::path& file)
{
    // 8 kHz mono 16-bit, a tenth of a second of silence.
    const uint32_t frames = 800, rate = 8000, dataBytes = frames * 2;
    std::string bytes;
    // WAV numbers are little-endian, lowest byte first: 1600, or 0x640, becomes 40 06 00 00.
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF)); };
    auto put16 = [&](uint16_t v) { bytes.push_back(char(v & 0xFF)); bytes.push_back(char(v >> 8)); };
    bytes += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 44 header bytes less 8, plus 1600 data
    // bytes, is 1636.
    put32(36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    // Bytes per second: 8000 frames of 2 bytes each. The 2 that follows is the size of a frame.
    put32(rate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(dataBytes);
    bytes.append(dataBytes, '\0');
    test::TempDir::writeFile(file, bytes);
}

std::string MmfBytes(unsigned char contentsType)
{
    // "MMMD", the file length, then the contents-info chunk "CNTI" whose first
    // byte (byte 16 of the file) is the class and whose second (byte 17) the type.
    std::string bytes = "MMMD";
    // The length is passed explicitly because the leading zeros would end a C string. 0x20 is 32,
    // the 40 bytes of the file less the first 8.
    bytes += std::string("\0\0\0\x20", 4);
    bytes += "CNTI";
    bytes += std::string("\0\0\0\x05", 4);
    bytes.push_back('\0');
    bytes.push_back(char(contentsType));
    bytes.push_back('\x01');
    bytes.push_back('\x00');
    bytes.push_back('\x00');
    // Pads the 21 bytes written so far to the length the header declares.
    bytes.resize(40, '\0');
    return bytes;
}

} // namespace fmtest
