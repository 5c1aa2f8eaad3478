#pragma once

// The input calls carried out on an X display: records are injected through the XTEST
// extension, keys are mapped through the layer's key table and the display's keyboard map,
// the desktop is the root window of the default screen.
// Thread: the thread that opened it.

#include "input/input_platform.h"
#include "input/input_record_translator.h"

#include <memory>
#include <string>

struct _XDisplay;

namespace velmo::native {

class CXTestInputPlatform final : public CInputPlatform {
public:
    // Connects to the display named by DISPLAY. On failure returns null and says why in
    // *error. Also makes X protocol errors non-fatal for the process: an event the server
    // refuses is dropped instead of ending the program.
    [[nodiscard]] static std::unique_ptr<CXTestInputPlatform> Open(std::string* error);
    ~CXTestInputPlatform() override;

    CXTestInputPlatform(const CXTestInputPlatform&) = delete;
    CXTestInputPlatform& operator=(const CXTestInputPlatform&) = delete;

    std::uint32_t SendInput(const std::vector<InputRecord>& records) override;
    std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t mapType) override;
    std::int16_t VkKeyScanA(char ch) override;
    std::int32_t GetSystemMetrics(std::int32_t index) override;
    void Sleep(std::uint32_t milliseconds) override;

private:
    explicit CXTestInputPlatform(_XDisplay* display);
    void _inject(const FakeEvent& event);

    _XDisplay* m_display;
    int m_screen;
    CInputRecordTranslator m_translator;
};

} // namespace velmo::native
