/* How MS-DOS showed a byte of a stored name: code page 437, each byte its glyph in UTF-8 (the
 * control codes too), so that every stored name reads as itself and no two names alike. Plain C,
 * for catsuite's reports and for the benchmark's C floors that print the same bytes. */
#ifndef CATMNT_TEXT_CP437_H
#define CATMNT_TEXT_CP437_H

#ifdef __cplusplus
extern "C" {
#endif

/* The glyph of a byte that is not printable ASCII (0-31, 127-255) as UTF-8 text; NULL for the
 * bytes 32-126, which show as themselves. */
static inline const char* cp437_glyph(unsigned char c) {
  static const char* const kLow[32] = {"",   "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
                                        "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  static const char* const kHigh[128] = {
      "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö", "ò",
      "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½",
      "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴",
      "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫",
      "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ",
      "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0"};
  if (c >= 32 && c < 127) return 0;
  if (c == 127) return "⌂";
  return c < 32 ? kLow[c] : kHigh[c - 128];
}

#ifdef __cplusplus
}
#endif

#endif
