// The cold start's floor: a program that does nothing, linked to the same shared libraries as
// the game (bench/empty/link.sh keeps every one the game names), so that starting it costs the
// loader what the game's libraries cost it.
int main() { return 0; }
