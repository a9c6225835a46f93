// Placeholder translation unit until the converter lands.
namespace dovrel::r2h {}
