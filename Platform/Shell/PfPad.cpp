// Game pads on SDL's game controllers: every mapped controller reports in one
// layout, whatever its make; the real vendor and product ids travel with it.
#include "Platform/Shell/PfPad.h"

#include <SDL2/SDL.h>

#include <map>

namespace
{
    // The state of the pad watcher. Both maps are keyed by SDL's instance id, which stays with a
    // pad while it is connected; a device index shifts as other pads come and go. The maps own
    // their handles, so an entry is closed whenever it is removed. A virtual pad can be in both:
    // once as the joystick its values are set on, once as the controller that reports them.
    struct PadState
    {
        bool bRunning = false;
        Pf::PadCallbacks Callbacks;
        std::map<SDL_JoystickID, SDL_GameController*> Controllers;
        std::map<SDL_JoystickID, SDL_Joystick*> Virtuals;   // handles kept to set values
    };

    // Built at the first call, so it is ready whichever function runs first.
    PadState& _pfPads()
    {
        static PadState s_State;
        return s_State;
    }

    // SDL's button order to the layout's button usages.
    constexpr uint32_t c_auButtonUsage[SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1] = {
        1, 2, 3, 4,     // A, B, X, Y
        10, 11, 9,      // Back, Guide, Start
        7, 8,           // stick clicks
        5, 6,           // shoulders
        12, 13, 14, 15, // D-pad up, down, left, right
    };
    // In SDL's axis order: left x and y, right x and y, left and right trigger. The left trigger,
    // at index 4, thus gives 0x32.
    constexpr uint32_t c_auAxisUsage[SDL_CONTROLLER_AXIS_MAX] = { 0x30, 0x31, 0x33, 0x34, 0x32, 0x35 };

    // Opens the controller at a device index and reports its arrival. A pad that cannot be opened
    // is passed over without a callback.
    void _pfOpen(int a_iIndex)
    {
        PadState& State = _pfPads();
        SDL_GameController* pController = SDL_GameControllerOpen(a_iIndex);
        if (!pController)
            return;
        const SDL_JoystickID Id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pController));
        // A pad may be announced again while it is open. SDL then returns the same controller with
        // its count raised, so one close undoes the extra open, and the engine hears of the pad
        // once.
        if (State.Controllers.count(Id))
        {
            SDL_GameControllerClose(pController);
            return;
        }
        State.Controllers[Id] = pController;
        if (State.Callbacks.pfArrival)
            State.Callbacks.pfArrival(uint32_t(Id), SDL_GameControllerGetVendor(pController),
                                      SDL_GameControllerGetProduct(pController));
    }
}

namespace Pf
{
    // A second start while running succeeds but keeps the callbacks of the first; new ones take
    // effect only after PadStop.
    bool PadStart(const PadCallbacks& a_Callbacks)
    {
        PadState& State = _pfPads();
        if (State.bRunning)
            return true;
        // Pads keep reporting while another window has the focus: the engine decides what to ignore.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            return false;
        // Pads already plugged in wait in SDL's queue as added events. They are handled when
        // PollEvent runs, by which time the callbacks are in place.
        State.Callbacks = a_Callbacks;
        State.bRunning = true;
        return true;
    }

    // Closes the pads without calling pfRemoval. The handles go first, while the subsystem they
    // belong to is still up.
    void PadStop()
    {
        PadState& State = _pfPads();
        if (!State.bRunning)
            return;
        for (auto& Entry : State.Controllers)
            SDL_GameControllerClose(Entry.second);
        State.Controllers.clear();
        for (auto& Entry : State.Virtuals)
            SDL_JoystickClose(Entry.second);
        State.Virtuals.clear();
        State.Callbacks = PadCallbacks();
        State.bRunning = false;
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    bool IsPadRunning() { return _pfPads().bRunning; }

    // True means the event belongs to the pads, even if nothing was reported, and PollEvent then
    // drops it.
    bool _PadHandleEvent(const void* a_pSdlEvent)
    {
        const SDL_Event& Sdl = *static_cast<const SDL_Event*>(a_pSdlEvent);
        PadState& State = _pfPads();
        switch (Sdl.type)
        {
            case SDL_CONTROLLERDEVICEADDED:
                // For an added event, which is a device index; in the removal, button and axis
                // events it is an instance id. An event still queued after PadStop opens nothing.
                if (State.bRunning)
                    _pfOpen(Sdl.cdevice.which);
                return true;
            case SDL_CONTROLLERDEVICEREMOVED:
            {
                auto It = State.Controllers.find(Sdl.cdevice.which);
                if (It == State.Controllers.end())
                    return true;
                SDL_GameControllerClose(It->second);
                // The entry goes before the callback, so the pad is already forgotten when the
                // engine hears of it. The id is read from the event because It is no longer valid.
                State.Controllers.erase(It);
                if (State.Callbacks.pfRemoval)
                    State.Callbacks.pfRemoval(uint32_t(Sdl.cdevice.which));
                return true;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            {
                // SDL has buttons beyond D-pad right, such as paddles, for which c_auButtonUsage
                // has no entry.
                if (!State.Controllers.count(Sdl.cbutton.which) || Sdl.cbutton.button > SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
                    return true;
                PadValue Value;
                Value.uUsagePage = 9;
                Value.uUsage = c_auButtonUsage[Sdl.cbutton.button];
                Value.iValue = Sdl.type == SDL_CONTROLLERBUTTONDOWN ? 1 : 0;
                Value.iLogicalMax = 1;
                if (State.Callbacks.pfValue)
                    State.Callbacks.pfValue(uint32_t(Sdl.cbutton.which), Value);
                return true;
            }
            case SDL_CONTROLLERAXISMOTION:
            {
                if (!State.Controllers.count(Sdl.caxis.which) || Sdl.caxis.axis >= SDL_CONTROLLER_AXIS_MAX)
                    return true;
                // The triggers come last in SDL's axis order. They rest at 0 and have no negative
                // half, unlike the sticks.
                const bool bTrigger = Sdl.caxis.axis >= SDL_CONTROLLER_AXIS_TRIGGERLEFT;
                PadValue Value;
                Value.uUsagePage = 1;
                Value.uUsage = c_auAxisUsage[Sdl.caxis.axis];
                Value.iValue = Sdl.caxis.value;
                Value.iLogicalMin = bTrigger ? 0 : -32768;
                Value.iLogicalMax = 32767;
                if (State.Callbacks.pfValue)
                    State.Callbacks.pfValue(uint32_t(Sdl.caxis.which), Value);
                return true;
            }
            case SDL_JOYDEVICEADDED:
            case SDL_JOYDEVICEREMOVED:
            case SDL_JOYAXISMOTION:
            case SDL_JOYBALLMOTION:
            case SDL_JOYHATMOTION:
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
            case SDL_CONTROLLERDEVICEREMAPPED:
                return true;
            default:
                return false;
        }
    }

    // Needs a running watcher. The arrival is reported from a later PollEvent, not from this call.
    int32_t AttachVirtualPad(uint16_t a_uVendorId, uint16_t a_uProductId)
    {
        PadState& State = _pfPads();
        if (!State.bRunning)
            return -1;
        SDL_VirtualJoystickDesc Desc;
        SDL_zero(Desc);
        Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        Desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        Desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        Desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
        Desc.vendor_id = a_uVendorId;
        Desc.product_id = a_uProductId;
        // One bit per element present: 15 buttons give 0x7FFF, and the 6 axes below give 0x3F.
        Desc.button_mask = (1u << (SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1)) - 1;
        Desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        Desc.name = "Virtual pad";
        const int iIndex = SDL_JoystickAttachVirtualEx(&Desc);
        if (iIndex < 0)
            return -1;
        // Attaching yields only a device index. The open handle gives the lasting id and is what
        // values are set on later.
        SDL_Joystick* pJoystick = SDL_JoystickOpen(iIndex);
        if (!pJoystick)
        {
            SDL_JoystickDetachVirtual(iIndex);
            return -1;
        }
        const SDL_JoystickID Id = SDL_JoystickInstanceID(pJoystick);
        State.Virtuals[Id] = pJoystick;
        return Id;
    }

    bool DetachVirtualPad(int32_t a_iDevice)
    {
        PadState& State = _pfPads();
        auto It = State.Virtuals.find(a_iDevice);
        if (It == State.Virtuals.end())
            return false;
        SDL_JoystickClose(It->second);
        State.Virtuals.erase(It);
        // SDL detaches by device index, which may have changed since the attach, so the pad is
        // looked up again by its id.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == a_iDevice)
                return SDL_JoystickDetachVirtual(i) == 0;
        return false;
    }

    // False for an id that is not attached. The change reaches pfValue when events are next
    // polled.
    bool SetVirtualPadButton(int32_t a_iDevice, int a_iButton, bool a_bDown)
    {
        auto It = _pfPads().Virtuals.find(a_iDevice);
        return It != _pfPads().Virtuals.end() &&
               SDL_JoystickSetVirtualButton(It->second, a_iButton, a_bDown ? SDL_PRESSED : SDL_RELEASED) == 0;
    }

    bool SetVirtualPadAxis(int32_t a_iDevice, int a_iAxis, int16_t a_iValue)
    {
        auto It = _pfPads().Virtuals.find(a_iDevice);
        return It != _pfPads().Virtuals.end() && SDL_JoystickSetVirtualAxis(It->second, a_iAxis, a_iValue) == 0;
    }
}
