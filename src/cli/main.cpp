#include <iostream>

int main() {
  std::cout << "kestrix-cli " << KESTRIX_VERSION << "\n";
  return 0;
}
