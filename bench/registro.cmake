# What one line of the support log costs the thread that logs it.
add_executable(bench_registro bench_registro.cpp)
target_link_libraries(bench_registro PRIVATE vuvavir_registro)
