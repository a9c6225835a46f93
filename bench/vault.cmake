# Encrypted diaries: open and save against the plain diary (bench/vault_bench.sh).
add_executable(bench_vault_io vault_io_bench.cpp)
target_link_libraries(bench_vault_io PRIVATE dovrel_store dovrel_vault)
