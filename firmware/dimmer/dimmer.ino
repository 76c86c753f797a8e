// Dimmer: lo sketch per Arduino Uno che Brenvale comanda. Legge le cifre
// decimali che il programma invia a 9600 baud (8 bit di dati, nessuna
// parità, 1 bit di stop) e porta il duty cycle PWM del pin 9 al loro
// valore. I numeri non hanno un carattere di chiusura: il programma invia
// le cifre di un numero una dopo l'altra e poi lascia la linea ferma per
// almeno 50 ms prima del numero successivo, quindi una pausa di 20 ms
// chiude un numero.
//
// Se scrivi uno sketch tuo: Serial.parseInt() e Serial.readString()
// aspettano 1 secondo se non lo cambi, quindi due numeri inviati a meno di
// un secondo l'uno dall'altro diventano uno solo ("128" e poi "Azzera"
// si leggono 1280, potenza massima). Chiama prima Serial.setTimeout(20) in
// setup(), oppure chiudi il numero dopo una pausa di 20 ms, come fa questo
// sketch.

const uint8_t kPwmPin = 9;
// A 9600 baud un byte impiega circa 1 ms; 20 ms di silenzio chiudono il numero.
const unsigned long kEntryGapMs = 20;
const unsigned int kMaxDuty = 255;

unsigned int entryValue = 0;  // si ferma appena sopra kMaxDuty
bool inEntry = false;
unsigned long lastByteMs = 0;

// Chiude il numero che si sta ricevendo: se ne è arrivata almeno una
// cifra, porta il pin 9 a quel duty cycle (al massimo 255), poi si prepara
// per il numero successivo.
void endEntry() {
  if (inEntry) {
    analogWrite(kPwmPin, entryValue > kMaxDuty ? kMaxDuty : entryValue);
  }
  inEntry = false;
  entryValue = 0;
}

void setup() {
  pinMode(kPwmPin, OUTPUT);
  Serial.begin(9600);
}

void loop() {
  // Legge tutti i caratteri già arrivati, uno alla volta.
  while (Serial.available() > 0) {
    const int c = Serial.read();
    // Ricorda quando è arrivato l'ultimo carattere, per la pausa qui sotto.
    lastByteMs = millis();
    if (c >= '0' && c <= '9') {
      // Una cifra: si aggiunge a destra del numero, come quando lo scrivi
      // (1, poi 12, poi 128).
      inEntry = true;
      entryValue = entryValue * 10 + static_cast<unsigned int>(c - '0');
      // Oltre 255 il numero non cresce più: basta sapere che è troppo
      // grande, e così il conto non supera mai quello che la variabile
      // può contenere.
      if (entryValue > kMaxDuty) {
        entryValue = kMaxDuty + 1;
      }
    } else {
      endEntry();  // un carattere che non è una cifra chiude il numero e viene ignorato
    }
  }
  // Nessun carattere da 20 ms: il numero è finito, e va sul pin 9.
  if (inEntry && millis() - lastByteMs >= kEntryGapMs) {
    endEntry();
  }
}
