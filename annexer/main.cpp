// annexer: installs one IGM into the game and removes it again.
#include "annexer/menu.h"

int main(int argc, char** argv) {
    return annexer_main(argc, argv);
}
