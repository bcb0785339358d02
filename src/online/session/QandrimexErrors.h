// The common handling of a failed lobby call that the online screens and the
// event service share: the failure written out, the online session ended
// (local logout, pending events and clients dropped, the interface down)
// and the menus back at the main menu with the message. Both return true.
#pragma once

class Menu;

namespace VRAN_SOAP {
class Exception;
class Fault;
}  // namespace VRAN_SOAP

bool QandrimexBaseExceptionHandler(const VRAN_SOAP::Exception& exception);
bool QandrimexBaseFaultHandler(const VRAN_SOAP::Fault& fault);

// The end of a failed session: local logout, the pending events and the
// clients dropped, the interface down and its control module stopped, then
// the drop back from the menu with the text.
void EndOnlineSession(Menu* current, int text);
