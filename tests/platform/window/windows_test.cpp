// Plain windows: creation and destruction, visibility and minimising, owners
// and children, window longs, and the close box of a window that is no dialog.
#include "window_test_support.h"

namespace window_test {
namespace {

// Creates windows directly with CreateWindowExA, without a dialog or the WindowTest fixture, and
// checks the state the API reports for them. Most tests start from this helper's popup, which is
// hidden unless the style has WS_VISIBLE. No fixture cleans up, so each test destroys what it
// created, and several check the handles afterwards.
HWND CreatePopup(DWORD style, HWND owner = nullptr) {
  return CreateWindowExA(0, "Static", "Popup", WS_POPUP | style, 10, 20, 200, 100, owner, nullptr,
                         nullptr, nullptr);
}

TEST(Windows, ShowHideMinimiseAndRestore) {
  HWND window = CreatePopup(0);
  ASSERT_NE(window, nullptr);
  // For a WS_CHILD window the menu argument carries the control id, here 7, which GetDlgCtrlID
  // returns below.
  HWND child = CreateWindowExA(0, "Button", "Child", WS_CHILD | WS_VISIBLE, 1, 2, 30, 10, window,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
  // ShowWindow returns whether the window was visible before the call, hence FALSE here and TRUE
  // for the minimise that follows.
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(window, SW_MINIMIZE));
  EXPECT_TRUE(IsIconic(window));
  ShowWindow(window, SW_RESTORE);
  EXPECT_FALSE(IsIconic(window));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_EQ(GetParent(child), window);
  EXPECT_EQ(GetWindow(window, GW_CHILD), child);
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindow(child)) << "children go with their parent";
  EXPECT_FALSE(DestroyWindow(window));
  // Reads the error of the failed DestroyWindow just above, so no other API call may come between
  // them.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Windows, OwnersAreParentsOfPopups) {
  HWND owner = CreatePopup(WS_VISIBLE);
  HWND popup = CreatePopup(WS_VISIBLE, owner);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  // GetParent gives the owner for a popup, and the parent only for a child window.
  EXPECT_EQ(GetParent(popup), owner);
  EXPECT_EQ(GetWindow(owner, GW_OWNER), nullptr);
  EXPECT_EQ(
      CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
      nullptr)
      << "a child needs a parent";
  // The popup goes first, since destroying an owner also destroys the windows it owns.
  DestroyWindow(popup);
  DestroyWindow(owner);
}

TEST(Windows, WindowLongsKeepWhatIsSet) {
  HWND window = CreatePopup(WS_VISIBLE);
  // The return value is the previous one, 0 for a new window.
  EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 1234);
  EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_POPUP, 0);
  EXPECT_EQ(GetWindowLongPtrA(window, DWLP_USER), 0) << "no dialog longs on a plain window";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // The refused call must leave the old procedure in place, which the next line confirms.
  EXPECT_EQ(SetWindowLongPtrA(window, GWLP_WNDPROC, 0), 0) << "a window needs a procedure";
  EXPECT_NE(GetWindowLongPtrA(window, GWLP_WNDPROC), 0);
  DestroyWindow(window);
}

TEST(Windows, TheCloseBoxOfAPlainWindowDestroysIt) {
  HWND window = CreatePopup(WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
  // SendMessageA returns only after the message is handled, so the window is already gone at the
  // check.
  SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(window));
}

TEST(Windows, ClientAreaLiesInsideFrameAndCaption) {
  HWND window = CreateWindowExA(0, "Static", "Framed", WS_POPUP | WS_CAPTION, 100, 50, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
  RECT client;
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  int frame = GetSystemMetrics(SM_CXDLGFRAME);
  int caption = GetSystemMetrics(SM_CYCAPTION);
  // The frame takes space on both sides, the caption only at the top. With a frame of 3 and a
  // caption of 18 the client area would be 194 by 76, starting at (103, 71) on the screen.
  EXPECT_EQ(client.right, 200 - 2 * frame);
  EXPECT_EQ(client.bottom, 100 - 2 * frame - caption);
  EXPECT_EQ(origin.x, 100 + frame);
  EXPECT_EQ(origin.y, 50 + frame + caption);
  DestroyWindow(window);
}

}  // namespace
}  // namespace window_test
