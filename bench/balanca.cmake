# Scale: the simulator (tools/simulador_balanca, also used by the scale
# tests) and the reading benchmark.
set(_sim ${CMAKE_SOURCE_DIR}/tools/simulador_balanca)
add_library(vuvavir_simulador_balanca STATIC
  ${_sim}/terminal_pty.cpp ${_sim}/terminal_pty.h ${_sim}/simulador.cpp ${_sim}/simulador.h)
target_include_directories(vuvavir_simulador_balanca PUBLIC ${_sim})
target_link_libraries(vuvavir_simulador_balanca PUBLIC vuvavir_settings Qt6::Core)

add_executable(simulador_balanca ${_sim}/main.cpp)
target_link_libraries(simulador_balanca PRIVATE vuvavir_simulador_balanca)

add_executable(bench_balanca bench_balanca.cpp)
target_link_libraries(bench_balanca PRIVATE vuvavir_devices vuvavir_simulador_balanca)
