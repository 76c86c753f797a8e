#pragma once

namespace brenvale {

inline constexpr char16_t kEmptyTextMessage[] = u"Hai dimenticato di scrivere il Duty Cycle";
inline constexpr char16_t kBadTextMessage[] =
    u"Errore di inserimento dati per il Duty Cycle. Puoi scrivere solo numeri interi da 0 a 255";
// The trailing space belongs to the message.
inline constexpr char16_t kRangeMessage[] = u"Il numero deve essere compreso tra 0 e 255! ";

}  // namespace brenvale
